// zr-make-logo: the logo rebuilds from its source to the very bytes embedded,
// and a broken source is refused with a reason and without touching the output.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the zr-make-logo tool as a shell command and checks what it leaves behind. The logo source,
// rebuilt into a scratch file, must match the embedded logoBitmap byte for byte. Each broken
// source, and a missing one, must end with exit status 1, a message on standard error naming the
// reason, and the output file left as it was. makeLogo gathers the status and the error text, and
// scratchPath keeps the files of concurrent test runs apart.
const std::string tool = ZR_BINARY_DIR "/bin/zr-make-logo";
const std::string letters = ZR_SOURCE_DIR "/assets/logo/letters.txt";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct ToolRun {
    int status;
    std::string errors;
};

ToolRun makeLogo(const std::string& source, const std::string& output)
{
    const std::string errors = output + ".err";
    // Standard error goes to a file beside the output, which is read back and deleted once the
    // tool has ended.
    std::string command = tool + " " + source + " " + output + " 2>" + errors;
    int status = std::system(command.c_str());
    // A tool killed by a signal has no exit status and reports -1, which fails both the check for
    // 0 and the check for 1.
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors)};
    std::remove(errors.c_str());
    return run;
}

std::string scratchPath(const std::string& name)
{
    // The process id in the name keeps two runs of this test from sharing scratch files.
    return ZR_BINARY_DIR "/make_logo_test_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace

TEST(MakeLogo, RebuildsTheEmbeddedLogoExactly)
{
    const std::string output = scratchPath("logo.bmp");
    ToolRun run = makeLogo(letters, output);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string bytes = readFile(output);
    std::remove(output.c_str());
    ASSERT_EQ(bytes.size(), logoBitmapSize);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(logoBitmap)));
}

TEST(MakeLogo, RefusesABrokenSourceAndLeavesTheOutputAlone)
{
    // Each case starts from these settings and breaks one thing. The bad value and too wide cases
    // replace the header to set their own cell size.
    const std::string header = "cell 11 13\ngap 1\nslant 0.2\nbevel 4\noutline 3\nshadow 6 6\n";
    const std::string letterI = "letter I\n##\n##\nend\n";
    struct Case {
        const char* what;
        std::string source;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"unknown cell", header + "word I\nletter I\n#x\n##\nend\n", "unknown cell 'x'"},
        {"ragged letter", header + "word I\nletter I\n##\n###\nend\n", "differ in width"},
        {"letter without end", header + "word I\nletter I\n##\n", "has no end"},
        {"undefined letter", header + "word IQ\n" + letterI, "letter Q of the word"},
        {"unknown setting", header + "colour red\nword I\n" + letterI, "unknown setting 'colour'"},
        {"bad value", "cell 11 -3\nword I\n" + letterI, "bad values for 'cell'"},
        {"too wide", "cell 400 13\ngap 1\nword II\n" + letterI, "does not fit"},
        {"no word", header + letterI, "needs a cell size and a word"},
    };
    const std::string source = scratchPath("broken.txt"), output = scratchPath("kept.bmp");
    for (const Case& c : cases) {
        writeFile(source, c.source);
        // The output holds known text before each run, so an unchanged file shows the tool wrote
        // nothing when it failed.
        writeFile(output, "earlier logo");
        ToolRun run = makeLogo(source, output);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_EQ(readFile(output), "earlier logo") << c.what;
    }
    // A source that does not exist fails the same way, with "cannot read" in the message.
    ToolRun missing = makeLogo(scratchPath("nowhere.txt"), output);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("cannot read"), std::string::npos) << missing.errors;
    std::remove(source.c_str());
    std::remove(output.c_str());
}
