#include "replay_build.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tunegen {
namespace {

std::string quote(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void run(const std::vector<std::string>& args, const std::filesystem::path& output = {})
{
    std::string command;
    for (const std::string& a : args)
        command += (command.empty() ? "" : " ") + quote(a);
    if (!output.empty())
        command += " > " + quote(output.string());
    int status = std::system(command.c_str());
    if (status != 0)
        throw std::runtime_error("tunegen: this command failed (status " + std::to_string(status) + "): " + command);
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("tunegen: cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("tunegen: cannot write " + path.string());
}

std::uint32_t symbol(const std::map<std::string, std::uint32_t>& symbols, const std::string& name)
{
    auto it = symbols.find(name);
    if (it == symbols.end())
        throw std::runtime_error("tunegen: the linked replay has no symbol " + name);
    return it->second;
}

}  // namespace

ReplayImage buildReplay(const std::string& toolPrefix, const std::filesystem::path& sourceDir,
                        const std::filesystem::path& workDir, const std::vector<std::uint8_t>& song)
{
    std::filesystem::create_directories(workDir);
    const auto object = workDir / "replay.o";
    const auto elf = workDir / "replay.elf";
    const auto binary = workDir / "replay.bin";
    const auto symbols = workDir / "replay.sym";
    writeFile(workDir / "song.bin", song);

    run({toolPrefix + "as", "-m68000", "--register-prefix-optional", "-I", workDir.string(), "-o", object.string(),
         (sourceDir / "replay.s").string()});
    run({toolPrefix + "ld", "--no-warn-rwx-segments", "-T", (sourceDir / "replay.ld").string(), "-o", elf.string(),
         object.string()});
    run({toolPrefix + "objcopy", "-O", "binary", elf.string(), binary.string()});
    run({toolPrefix + "nm", elf.string()}, symbols);

    std::map<std::string, std::uint32_t> table;
    std::istringstream lines(std::string([&] {
        auto bytes = readFile(symbols);
        return std::string(bytes.begin(), bytes.end());
    }()));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        if (words >> address >> type >> name)
            table[name] = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    }

    ReplayImage image;
    image.bytes = readFile(binary);
    image.start = symbol(table, "start");
    image.song = symbol(table, "song");
    image.songEnd = symbol(table, "song_end");
    image.noise = symbol(table, "noise");
    image.workEnd = symbol(table, "work_end");
    return image;
}

}  // namespace tunegen
