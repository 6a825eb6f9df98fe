// The README's tool examples run as written: every "$ command" of the console
// blocks of its Tools section, in bash, from a folder where assets/, tests/,
// examples/ and build/ are the source's and the build's, with the sound going
// to SDL's disk driver as fast as it goes. Each ends with status 0 and
// prints the lines the README shows (the figures of a speed aside).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sc68/support/temp_dir.h"
#include "tools/support/tool_process.h"

using sc68test::readFile;
using sc68test::TempDir;

namespace {

struct Example {
    std::string command;
    std::vector<std::string> shown;  // the lines the README shows after it
};

// The console blocks between "## Tools" and the next section of that level.
std::vector<Example> toolExamples(const std::string& readme)
{
    const std::size_t start = readme.find("\n## Tools\n");
    const std::size_t end = readme.find("\n## ", start + 1);
    std::istringstream lines(readme.substr(start, end - start));
    std::vector<Example> examples;
    bool inConsole = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "```console") {
            inConsole = true;
        } else if (line.rfind("```", 0) == 0) {
            inConsole = false;
        } else if (inConsole && line.rfind("$ ", 0) == 0) {
            examples.push_back({line.substr(2), {}});
        } else if (inConsole && !examples.empty()) {
            examples.back().shown.push_back(line);
        }
    }
    return examples;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A shown line as a pattern: the figures of "... x realtime" vary from run to run.
bool appears(const std::string& line, const std::string& output)
{
    if (line.find(" x realtime") == std::string::npos)
        return output.find(line + "\n") != std::string::npos;
    const std::string pattern = std::regex_replace(line, std::regex("[0-9]+(\\.[0-9]+)?"), "[0-9.]+");
    return std::regex_search(output, std::regex(pattern));
}

TEST(ReadmeExamples, TheToolExamplesRunAsWritten)
{
    const std::vector<Example> examples = toolExamples(readFile(ZR_SOURCE_DIR "/README.md"));
    ASSERT_GE(examples.size(), 5u);
    TempDir dir;
    for (const char* name : {"assets", "tests", "examples"})
        std::filesystem::create_directory_symlink(ZR_SOURCE_DIR "/" + std::string(name), dir / name);
    std::filesystem::create_directory_symlink(ZR_BINARY_DIR, dir / "build");
    for (const Example& example : examples) {
        SCOPED_TRACE(example.command);
        ASSERT_EQ(example.command.rfind("build/bin/", 0), 0u) << "a tool is named with its folder";
        const std::string log = dir / "log.txt";
        const std::string environment = "SC68_HOME=" + quoted(dir / "home") +
                                        " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + quoted(dir / "sound.raw") +
                                        " SDL_DISKAUDIODELAY=0";
        const std::string script = dir / "example.sh";
        sc68test::writeFile(script, "cd " + quoted(dir.str()) + " && export " + environment + " && (" +
                                        example.command + ") < /dev/null > " + quoted(log) + " 2>&1\n");
        const int status = std::system(("bash " + quoted(script)).c_str());
        const std::string output = readFile(log);
        EXPECT_EQ(status, 0) << output;
        for (const std::string& line : example.shown)
            EXPECT_TRUE(appears(line, output)) << "not printed: " << line << "\nbut:\n" << output;
    }
}

}  // namespace
