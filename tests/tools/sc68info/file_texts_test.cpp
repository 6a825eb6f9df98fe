// Texts from files reach the terminal escaped: an SNDH "TITL" or an SC68 disk
// name with escape sequences changes no terminal title nor colour, and a
// newline in it forges no output line, whichever tool prints it. And what
// sc68info shows of an SNDH file's tags.
#include <gtest/gtest.h>

#include <string>

#include "tools/support/test_files.h"
#include "tools/support/tool_process.h"

using namespace tooltest;
using namespace std::string_literals;
using sc68test::TempDir;

namespace {

const std::string hostile = "Evil\x1b]0;pwned\x07\x1b[31m\nforged: line\x9b"
                            "2J";
// In a name of the file system, the byte 0x9B is escaped; in a text of a
// music file it is the Atari ST's cent sign.
const std::string shown = "Evil\\e]0;pwned\\x07\\e[31m\\nforged: line\\x9b2J";
const std::string shownFromFile = "Evil\\e]0;pwned\\x07\\e[31m\\nforged: line\u00a22J";

// Bytes a terminal acts on, other than the line ends the tool writes itself.
std::string controlBytesIn(const std::string& output)
{
    std::string found;
    for (unsigned char byte : output)
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F))
            found += std::to_string(byte) + " ";
    return found;
}

bool hasForgedLine(const std::string& output)
{
    return output.rfind("forged", 0) == 0 || output.find("\nforged") != std::string::npos;
}

TEST(FileTexts, EveryToolPrintsTitlesAndNamesEscaped)
{
    TempDir dir;
    const std::string sndh = writeSndh(dir / "hostile.sndh", "TITL"s + hostile + "\0COMM"s + hostile + "\0HDNS"s);
    const std::string sc68 = writeSc68(dir / "hostile.sc68", {squareTrack(0, 400, 10)}, hostile);
    const std::string hostilePath = dir / ("missing" + hostile + ".sc68");
    const std::vector<std::string> sound = {"SDL_AUDIODRIVER=dummy"};
    struct Case {
        std::string tool;
        std::vector<std::string> arguments;
        std::vector<std::string> shownAs;
    };
    const Case cases[] = {
        {"sc68info", {sndh}, {shownFromFile}},
        {"sc68info", {"--keys", sndh}, {shownFromFile}},
        {"sc68info", {"--json", sndh}, {}},
        {"sc68info", {sc68}, {shownFromFile}},
        {"sc68info", {hostilePath}, {shown}},
        {"sc68render", {sndh, "-s", "0.1", "-o", dir / "out.wav"}, {shownFromFile}},
        {"sc68render", {sc68, "-s", "0.1", "-o", dir / "out.wav"}, {shownFromFile}},
        {"sc68render", {hostilePath, "-o", dir / "out.wav"}, {shown}},
        {"sc68play", {"-s", "0.1", sc68, sndh, hostilePath}, {shownFromFile, shown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments[0]);
        ToolRun run = runTool(c.tool, c.arguments, sound);
        const std::string output = run.out + run.err;
        EXPECT_EQ(controlBytesIn(output), "") << output;
        EXPECT_FALSE(hasForgedLine(output)) << output;
        if (c.arguments[0] == "--json") {
            EXPECT_NE(output.find("\"title\":\"Evil\\u001b]0;pwned\\u0007\\u001b[31m\\nforged: line\u00a22J\""),
                      std::string::npos)
                << output;
        }
        for (const std::string& text : c.shownAs)
            EXPECT_NE(output.find(text), std::string::npos) << output;
    }
}

// What sc68info shows of an SNDH file's tags: sub-tunes with their names,
// lengths, hardware (a FLAG "e" asks for the STE) and replay rate; year and
// credits.
TEST(FileTexts, Sc68infoShowsTheSndhTags)
{
    TempDir dir;
    const std::string sndh = writeSndh(dir / "tags.sndh",
                                       "TITLTwo\0COMMSomeone\0##02#!SN\0\x08\0\x0dTC99\0Second\0"
                                       "FLAG\0\x08\0\x0bye\0y\0\0TIME\0\x0a\0\x14YEAR1991\0RIPPR\0!V60\0HDNS"s);
    ToolRun run = runTool("sc68info", {sndh}, {});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line : {"Title:     Two\n", "Composer:  Someone\n", "Year:      1991\n", "Ripper:    R\n",
                             "Flags:     ye\n", "Tracks:    2 (default 1), 0:30 in all\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    const std::size_t first = run.out.find("   1  0:10  Atari STE (YM-2149, DMA sound)  60 Hz");
    const std::size_t second = run.out.find("   2  0:20  Atari ST (YM-2149)");
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(second, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("TC99", first), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Second", second), std::string::npos) << run.out;
    // The tracks play on different machines: each line says which and why.
    EXPECT_NE(run.out.find("-- on the Atari STE (FLAG e: STE DMA sound)\n", first), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("-- on the Atari ST (FLAG y without STE DMA sound: the ST)\n", second), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Machine:"), std::string::npos) << run.out;

    run = runTool("sc68info", {"--json", sndh}, {});
    for (const char* field : {"\"flags\":\"ye\"", "\"flags\":\"y\"", "\"year\":\"1991\"", "\"time_ms\":20000",
                              "\"machine\":\"ste\",\"machine_reason\":\"FLAG e: STE DMA sound\"", "\"machine\":\"st\""})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;
}

// Titles and names are the Atari ST's characters, shown as UTF-8 by every
// output of sc68info (0x81 is ü, 0x94 ö, 0x9E ß, 0xE1 β).
TEST(FileTexts, AtariStCharactersAreShownAsUtf8)
{
    TempDir dir;
    const std::string sndh = writeSndh(dir / "atari.sndh", "TITLGr\x81\x9e"
                                                           " aus K\x94ln \xe1\0COMMSch\x94n\0RIPPAtari\0HDNS"s);
    ToolRun text = runTool("sc68info", {sndh}, {});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Title:     Grüß aus Köln β\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Composer:  Schön\n"), std::string::npos) << text.out;
    ToolRun json = runTool("sc68info", {"--json", sndh}, {});
    EXPECT_NE(json.out.find("\"title\":\"Grüß aus Köln β\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"composer\":\"Schön\""), std::string::npos) << json.out;
    ToolRun keys = runTool("sc68info", {"--keys", sndh}, {});
    EXPECT_NE(keys.out.find("music[0].name: Grüß aus Köln β\n"), std::string::npos) << keys.out;
}

}  // namespace
