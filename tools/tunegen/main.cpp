// tunegen --source DIR --work DIR --out FILE [--toolchain PREFIX]
// Builds the program's tune: reads DIR/song.score, builds the song block,
// assembles DIR/replay.s with it at the load address and writes the SC68 file.
#include "replay_build.h"
#include "sc68_file.h"
#include "score.h"
#include "song_data.h"

#include "command_line.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr std::uint32_t loadAddress = 0x2D6D0;
constexpr std::size_t dataSize = 8206;
constexpr std::size_t fileSize = 8398;
constexpr std::size_t titleLength = 9;
constexpr std::size_t composerLength = 10;
constexpr std::uint32_t endlessSeconds = 0xFFFFFFFF;
constexpr std::uint32_t paulaHardware = 4;

struct Options {
    std::string source, work, out;
    std::string toolchain = "m68k-linux-gnu-";
};


std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("tunegen: cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void require(bool ok, const std::string& message)
{
    if (!ok)
        throw std::runtime_error("tunegen: " + message);
}

int build(const Options& o)
{
    using namespace tunegen;
    const std::filesystem::path source = o.source;
    const auto scorePath = source / "song.score";
    Score score = parseScore(readText(scorePath), scorePath.string());
    require(score.title.size() == titleLength, "the title must have 9 characters (the file is 8398 bytes)");
    require(score.composer.size() == composerLength, "the composer must have 10 characters (the file is 8398 bytes)");
    Song song = buildSong(score, scorePath.string());

    ReplayImage image = buildReplay(o.toolchain, source, o.work, song.bytes);
    const std::uint32_t codeBytes = image.song - image.start;
    const std::uint32_t workBytes = image.workEnd - image.songEnd;
    require(image.start == loadAddress, "the replay does not start at the load address");
    require(image.songEnd - image.song == song.bytes.size(), "the linked song differs from the song block");
    require(image.workEnd - image.noise == noiseBytes, "the replay's noise block is not noiseBytes long");
    require(image.bytes.size() == image.songEnd - image.start, "the replay image does not end with the song");
    if (image.workEnd - loadAddress > dataSize) {
        throw std::runtime_error("tunegen: code " + std::to_string(codeBytes) + " + song " +
                                 std::to_string(song.bytes.size()) + " + work area " + std::to_string(workBytes) +
                                 " bytes do not fit in the " + std::to_string(dataSize) + "-byte DA block");
    }

    Sc68Music music;
    music.title = score.title;
    music.composer = score.composer;
    music.loadAddress = loadAddress;
    music.seconds = endlessSeconds;
    music.hardware = paulaHardware;
    music.data = image.bytes;
    music.data.resize(dataSize, 0);
    std::vector<std::uint8_t> file = writeSc68(music);
    require(file.size() == fileSize, "the file came out " + std::to_string(file.size()) + " bytes, not 8398");

    std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    require(static_cast<bool>(out.flush()), "cannot write " + o.out);

    std::printf("%s: %zu bytes; DA %zu = code %u + song %zu + padding %zu (work area %u of it)\n", o.out.c_str(),
                file.size(), dataSize, codeBytes, song.bytes.size(), dataSize - image.bytes.size(), workBytes);
    std::printf("song: %d bars (%d distinct tracks), intro %.2f s, loop %.2f s from bar %d\n", song.bars,
                song.trackCount, song.introSeconds, song.loopSeconds, song.loopBar);
    return 0;
}

enum OptionId { sourceOption, workOption, outOption, toolchainOption };

constexpr tool::Option options[] = {
    {sourceOption, 0, "source", "DIR", "where song.score, replay.s and replay.ld are"},
    {workOption, 0, "work", "DIR", "where the assembler's files go"},
    {outOption, 0, "out", "FILE", "the SC68 file to write"},
    {toolchainOption, 0, "toolchain", "PREFIX", "path prefix of the m68k binutils (default m68k-linux-gnu-)"},
};

constexpr tool::Tool description = {
    "tunegen",
    "--source DIR --work DIR --out FILE [--toolchain PREFIX]",
    "Builds the program's tune: reads DIR/song.score, builds the song block, assembles\n"
    "DIR/replay.s with it at the load address and writes the SC68 file.",
    options,
    nullptr,
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        switch (given.option->id) {
        case sourceOption: options.source = given.value; break;
        case workOption: options.work = given.value; break;
        case outOption: options.out = given.value; break;
        case toolchainOption: options.toolchain = given.value; break;
        }
    }
    if (!line.operands.empty() || options.source.empty() || options.work.empty() || options.out.empty())
        return tool::usageError(description, "--source, --work and --out are needed, and nothing else");
    try {
        return build(options);
    } catch (const std::exception& e) {
        return tool::failure(description, "%s", e.what());
    }
}
