// The library's configuration file: what is read, what is written back, and
// that no file, however broken, does more than fall back to defaults.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api/config68.h"
#include "api68.h"
#include "core/error68.h"
#include "sc68/support/temp_dir.h"

using namespace sc68test;
using sc68::Config68;

namespace {

// Starts from the defaults so that any key the text does not set keeps its default value. Passing
// the size with the data lets a text containing zero bytes be parsed whole.
Config68 parsed(const std::string& text)
{
    Config68 config = sc68::defaultConfig();
    sc68::parseConfig(config, text.data(), text.size());
    return config;
}

// These values are the baseline that every other test in this file compares against whenever a
// line is expected to be ignored.
TEST(Config, DefaultsAreTheDocumentedOnes)
{
    Config68 config = sc68::defaultConfig();
    EXPECT_EQ(config.samplingRate, 44100);
    EXPECT_EQ(config.amigaBlend, 20480);
    EXPECT_EQ(config.forceTrack, 1);
    EXPECT_EQ(config.defaultTime, 180);
    EXPECT_EQ(config.skipTime, 0);
    EXPECT_EQ(config.totalTime, 0);
}

// Each case gives a whole file text and the three values expected after parsing it. A line that
// cannot be read as a valid setting leaves the key at its default rather than failing the parse.
TEST(Config, EachLineSetsItsKeyOrLeavesTheDefault)
{
    struct Case {
        std::string text;
        std::int64_t samplingRate, amigaBlend, forceTrack;
    };
    // Traced expectations: "48k", "0x100" and an empty value are not whole decimal numbers, so
    // each key stays at its default. 7999 and 100 are rejected while 22050 is taken, and 65537 is
    // rejected while 65536 is taken. Keys match exactly and case-sensitively, and "+7" is
    // accepted. A bad later duplicate ("three") does not undo the earlier 3. In the 40-byte case,
    // both settings on either side of the zero byte are taken. Text after a value ("1 2", "# two")
    // rejects the line, though surrounding blanks are allowed.
    const Case cases[] = {
        {"", 44100, 20480, 1},
        {"sampling_rate=48000\namiga_blend=0\nforce_track=3\n", 48000, 0, 3},
        {"  sampling_rate = 22050 \r\n\tamiga_blend\t=\t65536\r\n", 22050, 65536, 1},
        {"sampling_rate=48k\namiga_blend=0x100\nforce_track=", 44100, 20480, 1},
        {"sampling_rate=99999999999999999999999999\namiga_blend=-1\nforce_track=100", 44100, 20480, 1},
        {"sampling_rate=7999\namiga_blend=65537\nforce_track=-3", 44100, 20480, 1},
        {"# sampling_rate=48000\namiga_blend 0\n=5\nforce_track==2", 44100, 20480, 1},
        {"SAMPLING_RATE=48000\nsampling_rate_x=48000\nunknown=1\nforce_track=+7", 44100, 20480, 7},
        {"force_track=3\nforce_track=three", 44100, 20480, 3},
        {std::string("amiga_blend=1\0force_track=2\n\xff\xfe\x01=\x80\nforce_", 40), 44100, 1, 2},
        {"amiga_blend=1 2\nforce_track=2 # two", 44100, 20480, 1},
        {std::string(100000, 'x') + "\nforce_track=5", 44100, 20480, 5},
        // A line too long to read is skipped whole, never read in part.
        {"force_track=7" + std::string(5000, ' ') + "x\namiga_blend=9", 44100, 9, 1},
    };
    for (const Case& c : cases) {
        // Only the first 80 characters go into the trace, so the 100000-byte case does not flood a
        // failure report.
        SCOPED_TRACE(c.text.substr(0, 80));
        Config68 config = parsed(c.text);
        EXPECT_EQ(config.samplingRate, c.samplingRate);
        EXPECT_EQ(config.amigaBlend, c.amigaBlend);
        EXPECT_EQ(config.forceTrack, c.forceTrack);
        // No case names default_time, so this checks that parsing never touches a key it was not
        // given.
        EXPECT_EQ(config.defaultTime, 180);
    }
}

TEST(Config, ALongCommentDoesNotCutTheLinesAfterIt)
{
    TempDir dir;
    // The second length is 1 MiB. In both cases the whole comment line must be skipped and the two
    // settings after it still read.
    for (std::size_t comment : {65522u, 1u << 20}) {
        SCOPED_TRACE(comment);
        writeFile(dir / "config.txt", "#" + std::string(comment - 1, '-') + "\ndefault_time=1800\nforce_track=4");
        Config68 config = sc68::defaultConfig();
        // readConfig takes a directory and reads the file config.txt inside it, as the written
        // path shows.
        ASSERT_TRUE(sc68::readConfig(config, dir.str().c_str()));
        EXPECT_EQ(config.defaultTime, 1800);
        EXPECT_EQ(config.forceTrack, 4);
    }
}

TEST(Config, WrittenFileReadsBackTheSame)
{
    TempDir dir;
    // The values are given positionally in Config68's member order. Each is distinct from its
    // default, so the read-back can only match if every field was written.
    Config68 config{1, 48000, 1234, 2, 5, 90, 777};
    ASSERT_TRUE(sc68::writeConfig(config, dir.str().c_str()));
    Config68 back = sc68::defaultConfig();
    ASSERT_TRUE(sc68::readConfig(back, dir.str().c_str()));
    EXPECT_EQ(back.samplingRate, 48000);
    EXPECT_EQ(back.amigaBlend, 1234);
    EXPECT_EQ(back.forceTrack, 2);
    EXPECT_EQ(back.skipTime, 5);
    EXPECT_EQ(back.defaultTime, 90);
    EXPECT_EQ(back.totalTime, 777);
    // The file stores one key=value pair per line, ending in a newline.
    EXPECT_NE(readFile(dir / "config.txt").find("amiga_blend=1234\n"), std::string::npos);
    // Only the file itself is left: the temporary one was renamed into place.
    int entries = 0;
    // The entry itself is unused; only the count matters.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Config, WritingCreatesTheDirectoryOrFailsCleanly)
{
    TempDir dir;
    Config68 config = sc68::defaultConfig();
    // A missing last directory component is created, so "fresh" appears with config.txt in it.
    EXPECT_TRUE(sc68::writeConfig(config, (dir / "fresh").c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh/config.txt"));

    writeFile(dir / "plain", "not a directory");
    // The error list is cleared first so that the count afterwards reflects only this failing
    // write.
    sc68::clearErrors();
    EXPECT_FALSE(sc68::writeConfig(config, (dir / "plain").c_str()));
    EXPECT_GT(sc68::errorCount(), 0);
    // Only one missing level is created. Two levels ("missing/deeper") make the write fail.
    EXPECT_FALSE(sc68::writeConfig(config, (dir / "missing/deeper").c_str()));
    EXPECT_FALSE(sc68::writeConfig(config, ""));
}

TEST(Config, ReadingWithoutAFileLeavesTheConfigAlone)
{
    TempDir dir;
    Config68 config = sc68::defaultConfig();
    config.amigaBlend = 5;
    // The directory exists but holds no config.txt, so the read reports false.
    EXPECT_FALSE(sc68::readConfig(config, dir.str().c_str()));
    EXPECT_FALSE(sc68::readConfig(config, nullptr));
    std::filesystem::create_directory(dir / "config.txt");  // a directory in the file's place
    EXPECT_FALSE(sc68::readConfig(config, dir.str().c_str()));
    std::filesystem::remove(dir / "config.txt");
    // A FIFO with no writer would make a plain blocking open wait forever. The test therefore
    // depends on readConfig returning false instead of hanging.
    ASSERT_EQ(mkfifo((dir / "config.txt").c_str(), 0600), 0);  // nobody will ever write to it
    EXPECT_FALSE(sc68::readConfig(config, dir.str().c_str()));
    // None of the four failed reads changed the value set before them.
    EXPECT_EQ(config.amigaBlend, 5);
}

TEST(Config, ASymbolicLinkIsWrittenThrough)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "home");
    std::filesystem::create_directory(dir / "kept");
    Config68 config = sc68::defaultConfig();
    struct Case {
        const char* what;
        const char* link;    // what home/config.txt points at
        const char* target;  // the file that is written
    };
    const Case cases[] = {
        {"a relative link", "../kept/sc68.conf", "kept/sc68.conf"},
        {"a link to a link", "second", "kept/chained.conf"},
        {"a link to a file not there yet", "../kept/fresh.conf", "kept/fresh.conf"},
    };
    // An absolute link inside home. The second case reaches chained.conf through config.txt →
    // second → chained.conf.
    std::filesystem::create_symlink(dir / "kept/chained.conf", dir / "home/second");
    writeFile(dir / "kept/sc68.conf", "amiga_blend=1\n");
    writeFile(dir / "kept/chained.conf", "amiga_blend=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "home/config.txt");
        // A relative link target is resolved from home, the directory holding the link.
        std::filesystem::create_symlink(c.link, dir / "home/config.txt");
        config.amigaBlend = 4321;
        ASSERT_TRUE(sc68::writeConfig(config, (dir / "home").c_str()));
        // The link is still a link, so the new contents went to its target instead of replacing
        // the link with a regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "home/config.txt"));
        EXPECT_NE(readFile(dir / c.target).find("amiga_blend=4321\n"), std::string::npos);
    }
    // Only the files themselves: no temporary file is left anywhere.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
        ++entries;
    // The expected count is the two directories home and kept, the two links in home, and the
    // three files in kept. A leftover temporary file anywhere would raise it.
    EXPECT_EQ(entries, 2 + 2 + 3);

    // A loop of links cannot be written through, and says so.
    std::filesystem::remove(dir / "home/config.txt");
    // The link points at its own name, so following it never ends at a file.
    std::filesystem::create_symlink("config.txt", dir / "home/config.txt");
    sc68::clearErrors();
    EXPECT_FALSE(sc68::writeConfig(config, (dir / "home").c_str()));
    EXPECT_GT(sc68::errorCount(), 0);

    // Nor is a link to what is no regular file replaced by one: a FIFO, a
    // directory (and so /dev/null, for a configuration thrown away).
    ASSERT_EQ(::mkfifo((dir / "kept/pipe").c_str(), 0600), 0);
    // One link points at a FIFO and one at a directory. Each write must fail and record an error
    // rather than putting a regular file in their place.
    for (const char* link : {"../kept/pipe", "../kept"}) {
        SCOPED_TRACE(link);
        std::filesystem::remove(dir / "home/config.txt");
        std::filesystem::create_symlink(link, dir / "home/config.txt");
        sc68::clearErrors();
        EXPECT_FALSE(sc68::writeConfig(config, (dir / "home").c_str()));
        EXPECT_GT(sc68::errorCount(), 0);
    }
    // The FIFO is still a FIFO after both attempts.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "kept/pipe"));
}

// Sets a file's (or link's) modification time `seconds` into the past.
void age(const std::string& path, int seconds)
{
    // Both entries, access and modification time, are set the same number of seconds back.
    timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    // AT_SYMLINK_NOFOLLOW ages the link itself, so Link01 looks old without touching the backup it
    // points at.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(Config, StaleTemporaryFilesOfAKilledWriteAreRemovedAndNothingElse)
{
    TempDir dir;
    // Names of the form config.txt.sc68- followed by six letters or digits, aged one hour: the
    // only files the write is expected to delete.
    const std::vector<std::string> stale{"config.txt.sc68-AbC123", "config.txt.sc68-zz9ZZ0"};
    std::vector<std::string> kept{
        "config.txt.sc68-Fresh1",  // written a moment ago: perhaps a write at work
        "config.txt.sc68-Lockd1",  // old, but its writer still holds it
        "config.txt.backup",       // the user's
        "config.txt.AbC123",       // no mark of ours
        "config.txt.sc68-AbC12",   // not a name a write gives
        "config.txt.sc68-AbC1234", "config.txt.sc68-AbC-23", "other.txt.sc68-AbC123", "config.txt.sc68-AbC123.bak",
    };
    for (const std::string& name : stale)
        writeFile(dir / name, "# sc68 configuration\n");
    for (const std::string& name : kept)
        writeFile(dir / name, "# sc68 configuration\n");
    // 2000 bytes is more than the write produces, so a file of this size is kept even though its
    // name matches.
    writeFile(dir / "config.txt.sc68-Large1", std::string(2000, '#'));  // longer than any of ours
    std::filesystem::create_directory(dir / "config.txt.sc68-Direc1");
    std::filesystem::create_symlink(dir / "config.txt.backup", dir / "config.txt.sc68-Link01");
    kept.insert(kept.end(), {"config.txt.sc68-Large1", "config.txt.sc68-Direc1", "config.txt.sc68-Link01"});
    // Someone else's, when the test may give a file away.
    writeFile(dir / "config.txt.sc68-Other1", "");
    // Giving a file to another user normally needs privilege. When chown fails, the case is
    // dropped instead of being tested.
    if (chown((dir / "config.txt.sc68-Other1").c_str(), geteuid() + 1, getegid()) == 0)
        kept.push_back("config.txt.sc68-Other1");
    else
        std::filesystem::remove(dir / "config.txt.sc68-Other1");
    // Every file except Fresh1 is set an hour old, so age alone separates Fresh1 from the stale
    // ones.
    for (const std::string& name : stale)
        age(dir / name, 3600);
    for (const std::string& name : kept)
        if (name != "config.txt.sc68-Fresh1")
            age(dir / name, 3600);
    // The exclusive lock is held for the whole write. The old Lockd1 must survive because its lock
    // is still taken.
    const int held = open((dir / "config.txt.sc68-Lockd1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ASSERT_TRUE(sc68::writeConfig(sc68::defaultConfig(), dir.str().c_str()));
    close(held);
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / name))) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / "config.txt"));
}

// Through api68_init and api68_shutdown.

unsigned initRate()
{
    // A zeroed setup asks for no rate. After init, setup.sampling_rate holds the rate taken from
    // the configuration, which is what this returns.
    api68_setup setup{};
    api68_t* instance = api68_init(&setup);
    EXPECT_NE(instance, nullptr);
    api68_shutdown(instance);
    return setup.sampling_rate;
}

TEST(Config, InitReadsTheUserDirectoryAndShutdownWritesItBack)
{
    Environment environment;
    TempDir home;
    Environment::set("SC68_HOME", home.str());
    // With SC68_DATA unset, no shared file can supply values, so the rate must come from the user
    // directory.
    Environment::unset("SC68_DATA");
    writeFile(home / "config.txt", "sampling_rate=22050\namiga_blend=100\ndefault_time=7\n");
    EXPECT_EQ(initRate(), 22050u);
    std::string written = readFile(home / "config.txt");
    // Shutdown writes a version line and all six keys. Keys the file lacked (force_track,
    // skip_time, total_time) are written with their defaults.
    const std::string lines[] = {"version=" + std::to_string(sc68::libraryVersion) + "\n",
                                 "sampling_rate=22050\n",
                                 "amiga_blend=100\n",
                                 "force_track=1\n",
                                 "skip_time=0\n",
                                 "default_time=7\n",
                                 "total_time=0\n"};
    for (const std::string& line : lines)
        EXPECT_NE(written.find(line), std::string::npos) << line;
}

TEST(Config, GarbageFileGivesDefaultsAndIsReplacedByAGoodOne)
{
    Environment environment;
    TempDir home;
    Environment::set("SC68_HOME", home.str());
    std::string garbage;
    for (int i = 0; i < 70000; ++i)
        garbage += char((i * 7919) % 251);
    writeFile(home / "config.txt", garbage);
    EXPECT_EQ(initRate(), 44100u);
    EXPECT_NE(readFile(home / "config.txt").find("sampling_rate=44100\n"), std::string::npos);
}

// An instance's life with the user directory `home`; the debug messages it gave.
std::vector<std::string> debugMessagesOfARun(const std::string& home)
{
    std::vector<std::string> messages;
    api68_setup setup{};
    setup.user_path = home.c_str();
    // A lambda without captures converts to the plain function pointer the C handler expects. The
    // message list therefore reaches it through the cookie.
    setup.debug_handler = [](void* cookie, const char* format, va_list arguments) {
        // Messages longer than 511 characters are cut. vsnprintf still ends the text with a zero
        // byte.
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        static_cast<std::vector<std::string>*>(cookie)->push_back(text);
        return 0;
    };
    setup.debug_cookie = &messages;
    api68_t* instance = api68_init(&setup);
    EXPECT_NE(instance, nullptr);
    api68_shutdown(instance);
    return messages;
}

TEST(Config, AFileThatCannotBeWrittenIsReportedToTheDebugHandler)
{
    TempDir dir;
    const std::string home = dir / "plain";
    writeFile(home, "a file where the directory should be");
    // The user path names a regular file, so config.txt cannot be created under it at shutdown.
    const std::vector<std::string> messages = debugMessagesOfARun(home);
    ASSERT_FALSE(messages.empty());
    // The last message must say the file was not written and name the directory. The file itself
    // must stay unchanged.
    EXPECT_NE(messages.back().find("not written"), std::string::npos) << messages.back();
    EXPECT_NE(messages.back().find(home), std::string::npos) << messages.back();
    EXPECT_EQ(readFile(home), "a file where the directory should be");
}

TEST(Config, AnOverLongLineIsNotWrittenBackMisread)
{
    TempDir home;
    // '#' plus 65521 spaces makes a 65522-character comment line. The setting after it must
    // survive a read and the write back at shutdown.
    writeFile(home / "config.txt", "#" + std::string(65521, ' ') + "\ndefault_time=1800\n");
    debugMessagesOfARun(home.str());
    EXPECT_NE(readFile(home / "config.txt").find("\ndefault_time=1800\n"), std::string::npos);

    // A line longer than the library reads is skipped, and that is said.
    writeFile(home / "config.txt", "default_time=" + std::string(5000, '0') + "\nforce_track=3\n");
    const std::vector<std::string> messages = debugMessagesOfARun(home.str());
    EXPECT_NE(readFile(home / "config.txt").find("\nforce_track=3\n"), std::string::npos);
    // The over-long default_time line is skipped, so the default 180 is written back, not a value
    // read from part of the line.
    EXPECT_NE(readFile(home / "config.txt").find("\ndefault_time=180\n"), std::string::npos);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find("1 line(s)"), std::string::npos) << messages.front();
    EXPECT_NE(messages.front().find("too long"), std::string::npos) << messages.front();
}

TEST(Config, AFileLongerThanTheBoundIsReadOnlyThatFarAndNeverWrittenBack)
{
    TempDir home;
    const std::string path = home / "config.txt";
    // The bound falls inside "default_time=1800", after "default_time=18";
    // force_track=4 lies past it, and then 4 GiB of zero bytes (a sparse file).
    const std::string head = "amiga_blend=7\n#";
    // head is 15 bytes and the dashes bring the text to bound − 16 bytes. The newline then sits at
    // bound − 16, "default_time=" fills up to bound − 3, and "18" takes the last two bytes before
    // the bound.
    const std::string text = head + std::string(sc68::longestConfigFile - head.size() - 16, '-') +
                             "\ndefault_time=1800\nforce_track=4\n";
    writeFile(path, text);
    constexpr std::uintmax_t size = std::uintmax_t(4) << 30;
    // Extending to 4 GiB fills with zero bytes, kept sparse where the filesystem allows it.
    std::filesystem::resize_file(path, size);

    Config68 config = sc68::defaultConfig();
    sc68::ConfigReading reading;
    ASSERT_TRUE(sc68::readConfig(config, home.str().c_str(), &reading));
    // reading.cut reports that the file went past longestConfigFile and was read only up to it.
    EXPECT_TRUE(reading.cut);
    EXPECT_EQ(config.amigaBlend, 7);
    EXPECT_EQ(config.defaultTime, 180);  // the line cut at the bound is not read as 18
    EXPECT_EQ(config.forceTrack, 1);

    // An instance says so once and leaves the file as it is.
    const std::vector<std::string> messages = debugMessagesOfARun(home.str());
    const auto said = std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
        // The message text fixes the bound at 2097152 bytes.
        return message.find("is longer than 2097152 bytes: the rest is ignored") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    // The size and the first bytes are unchanged, so the instance did not write back a file it had
    // read only in part.
    EXPECT_EQ(std::filesystem::file_size(path), size);
    std::ifstream in(path, std::ios::binary);
    std::string start(text.size(), '\0');
    in.read(start.data(), std::streamsize(start.size()));
    EXPECT_EQ(start, text);
    // The 4 GiB file is emptied before the test ends.
    std::filesystem::resize_file(path, 0);
}

TEST(Config, DirectoriesComeFromTheEnvironment)
{
    Environment environment;
    TempDir home, shared;
    // No SC68_HOME: $HOME/.sc68, created at shutdown. SC68_DATA is read when
    // the user directory has no file.
    Environment::unset("SC68_HOME");
    Environment::set("HOME", home.str());
    Environment::set("SC68_DATA", shared.str());
    writeFile(shared / "config.txt", "sampling_rate=32000\n");
    EXPECT_EQ(initRate(), 32000u);
    // With no SC68_HOME, the user directory is $HOME/.sc68, created at shutdown and given the
    // values read from SC68_DATA.
    EXPECT_NE(readFile(home / ".sc68/config.txt").find("sampling_rate=32000\n"), std::string::npos);
    EXPECT_EQ(readFile(shared / "config.txt"), "sampling_rate=32000\n");  // the shared file is only read

    // The user directory's file comes first.
    writeFile(home / ".sc68/config.txt", "sampling_rate=48000\n");
    EXPECT_EQ(initRate(), 48000u);

    // No directory at all: defaults, and nothing is written.
    Environment::unset("HOME");
    Environment::unset("SC68_DATA");
    // With neither HOME nor SC68_DATA set, there is no directory to read or write, and the default
    // rate is used.
    EXPECT_EQ(initRate(), 44100u);
}

TEST(Config, SetupPathsAndRateComeFirst)
{
    Environment environment;
    TempDir home, mine;
    Environment::set("SC68_HOME", home.str());
    writeFile(mine / "config.txt", "sampling_rate=22050\n");
    api68_setup setup{};
    std::string path = mine.str();
    setup.user_path = path.c_str();
    // A rate set in setup wins over the file's 22050 and is reported back unchanged by both the
    // setup and the instance.
    setup.sampling_rate = 48000;
    api68_t* instance = api68_init(&setup);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(setup.sampling_rate, 48000u);
    EXPECT_EQ(api68_sampling_rate(instance), 48000u);
    api68_shutdown(instance);
    // setup.user_path takes the place of SC68_HOME, so nothing is written there.
    EXPECT_FALSE(std::filesystem::exists(home / "config.txt"));
    // The file keeps its own rate: a rate asked for by one program is not kept.
    EXPECT_NE(readFile(mine / "config.txt").find("sampling_rate=22050\n"), std::string::npos);
}

}  // namespace
