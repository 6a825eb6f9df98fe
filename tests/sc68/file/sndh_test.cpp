// SNDH files: the real ICE-packed files of tests/data/sndh, and small built
// ones for the tag mapping.
#include <algorithm>
#include <cstring>
#include <string>

#include "loader_fixture.h"

namespace {

using namespace std::string_literals;

Bytes someCode()
{
    Bytes code(64, 0x4E);  // 0x4E4E..., then rts
    code.push_back(0x4E);
    code.push_back(0x75);
    return code;
}

// An SNDH file: three bra.w entries to the code, "SNDH", the tags, the code.
Bytes sndhFile(const std::string& tags, const Bytes& code = someCode()) { return sc68test::buildSndh(tags, code); }

class Sndh : public LoaderTest {};

TEST_F(Sndh, RealFilesLoadAsOneDiskEach)
{
    struct RealFile {
        const char* leaf;
        const char* title;
        const char* composer;
        std::uint32_t lengthMs;
    } files[] = {
        {"Bla.sndh", "Bla", "505", 0},
        {"Lap_27.sndh", "Tune 27", "LAP", 0},
        {"Sad.sndh", "Sad", "Lotek Style", 0},
        {"Yaa_Taaru.sndh", "Yaa Taaru (unreleased)", "505 / Checkpoint", 87000},
    };
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.leaf);
        std::string path = sourcePath("tests/data/sndh/"s + f.leaf);
        Bytes packed = readWholeFile(path);
        sc68::disk* d = loadPath(path);
        ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
        EXPECT_STREQ(d->name, f.title);
        ASSERT_GE(d->music_count, 1);
        const sc68::music& m = d->musics[0];
        std::uint32_t unpackedSize = std::uint32_t(packed[8]) << 24 | packed[9] << 16 | packed[10] << 8 | packed[11];
        ASSERT_EQ(m.data_size, unpackedSize);
        EXPECT_EQ(m.data[0], 0x60);  // init: a branch
        EXPECT_EQ(std::memcmp(m.data + 12, "SNDH", 4), 0);
        EXPECT_STREQ(m.author, f.composer);
        EXPECT_EQ(m.d0, 1u);
        EXPECT_EQ(m.hardware, sc68::hardwareAtariSt);
        EXPECT_EQ(m.frequency, 50u);
        EXPECT_EQ(m.length_ms, f.lengthMs);
        EXPECT_EQ(m.frames, f.lengthMs / 20);
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(Sndh, TagsMapOntoTheDisk)
{
    Bytes file = sndhFile("TITLSong\0COMMSomeone\0RIPPR\0YEAR1990\0##03\0!#02\0TC60\0TIME\0\x0a\0\0\0\x1e HDNS"s);
    sc68::disk* d = loadMemory(file);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_STREQ(d->name, "Song");
    ASSERT_EQ(d->music_count, 3);
    EXPECT_EQ(d->default_music, 1);
    EXPECT_EQ(d->length_ms, 40000u);
    const std::uint32_t lengths[] = {10000, 0, 30000};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const sc68::music& m = d->musics[i];
        EXPECT_EQ(m.d0, std::uint32_t(i + 1));
        EXPECT_EQ(m.frequency, 60u);
        EXPECT_EQ(m.length_ms, lengths[i]);
        EXPECT_EQ(m.frames, lengths[i] * 60 / 1000);
        EXPECT_STREQ(m.name, "Song");
        EXPECT_STREQ(m.author, "Someone");
        EXPECT_STREQ(m.composer, "Someone");
        EXPECT_EQ(m.replay, nullptr);
        EXPECT_EQ(m.load_address, sc68::defaultLoadAddress);
        EXPECT_EQ(m.data_size, file.size());
        EXPECT_EQ(std::memcmp(m.data, file.data(), file.size()), 0);
    }
    EXPECT_EQ(d->musics[2].start_ms, 10000u);
}

TEST_F(Sndh, SubTuneTablesNamesFlagsAndFrames)
{
    // Two sub-tunes with names and flags through offset tables (a name that
    // looks like a timer tag stays a name), FRMS over TIME, the credits.
    Bytes file = sndhFile("##02#!SN\0\x08\0\x0dTC99\0Second\0FLAG\0\x08\0\x0bye\0y\0\0"
                          "TIME\0\x0a\0\x14"
                          "FRMS\0\0\x01\x2c\0\0\0\0YEAR1991\0RIPPR\0CONVC\0!V60\0"s);
    sc68::disk* d = loadMemory(file);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    ASSERT_EQ(d->music_count, 2);
    struct Expected {
        const char* name;
        const char* flags;
        std::uint32_t hardware;
        std::uint32_t frames;
        std::uint32_t lengthMs;
    } expected[] = {
        {"TC99", "ye", sc68::hardwareAtariSt | sc68::hardwareSteDma, 300, 5000},
        {"Second", "y", sc68::hardwareAtariSt, 1200, 20000},  // FRMS 0: no end known, TIME gives it
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const sc68::music& m = d->musics[i];
        EXPECT_STREQ(m.name, expected[i].name);
        EXPECT_STREQ(m.flags, expected[i].flags);
        EXPECT_EQ(m.hardware, expected[i].hardware);
        EXPECT_EQ(m.frames, expected[i].frames);
        EXPECT_EQ(m.length_ms, expected[i].lengthMs);
        EXPECT_EQ(m.frequency, 60u);
        EXPECT_EQ(m.timer, 'V');
        EXPECT_STREQ(m.year, "1991");
        EXPECT_STREQ(m.ripper, "R");
        EXPECT_STREQ(m.converter, "C");
    }

    // One text of letters after FLAG serves every sub-tune; offsets that
    // point outside the file leave the name to the title.
    d = loadMemory(sndhFile("TITLT\0##02FLAGy\0#!SN\x7f\xf0\x7f\xf0TD200\0"s));
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(d->musics[i].flags, "y");
        EXPECT_STREQ(d->musics[i].name, "T");
        EXPECT_EQ(d->musics[i].timer, 'D');
        EXPECT_EQ(d->musics[i].frequency, 200u);
    }
}

TEST_F(Sndh, SubTuneNamesUnderEitherSpelling)
{
    // The format's document spells the tag "#!SN"; files in circulation also
    // have "!#SN".
    for (const char* tag : {"#!SN", "!#SN"}) {
        SCOPED_TRACE(tag);
        sc68::disk* d = loadMemory(sndhFile("##02"s + tag + "\0\x08\0\x0cOne\0Two\0TC50\0"s));
        ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
        EXPECT_STREQ(d->musics[0].name, "One");
        EXPECT_STREQ(d->musics[1].name, "Two");
        EXPECT_EQ(d->musics[0].timer, 'C');  // the names are passed over, not read as tags
    }
}

TEST_F(Sndh, FilesShorterThanTheTagSpanLoad)
{
    // The tag lies within the first 56 bytes; the file may end before them.
    const Bytes rts = {0x4E, 0x75};
    for (const std::string& tags : {"HDNS"s, ""s, "TITLTiny\0TC100\0HDNS"s}) {
        SCOPED_TRACE(tags);
        Bytes file = sc68test::buildSndh(tags, rts);
        ASSERT_LT(file.size(), 56u);
        sc68::disk* d = loadMemory(file);
        ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
        EXPECT_EQ(d->music_count, 1);
        EXPECT_EQ(d->musics[0].data_size, file.size());
    }
    // Bytes that are no SNDH file stay refused, short or not.
    EXPECT_EQ(loadMemory(bytesOf("SNDH, a word in a short text")), nullptr);
    EXPECT_EQ(loadMemory(bytesOf("short")), nullptr);
}

TEST_F(Sndh, TimerTagsGiveTheFrequency)
{
    struct Case {
        std::string tags;
        std::uint32_t frequency;
    } cases[] = {
        {"TA200\0"s, 200}, {"TB60\0"s, 60},  {"TC50\0"s, 50}, {"TD100\0"s, 100},
        {"!V25\0"s, 25},   {"TITLx\0"s, 50}, {"TC0\0"s, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags.c_str());
        sc68::disk* d = loadMemory(sndhFile(c.tags));
        ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
        EXPECT_EQ(d->musics[0].frequency, c.frequency);
    }
}

TEST_F(Sndh, OddHeadersStayBounded)
{
    // No HDNS: the scan ends where the entries jump to, so tag-like bytes in
    // the code are not read as tags.
    Bytes code = bytesOf("TC99\0##05");
    code.resize(64, 0x4E);
    sc68::disk* d = loadMemory(sndhFile("TITLCode\0##02"s, code));
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_EQ(d->musics[0].frequency, 50u);
    EXPECT_EQ(d->music_count, 2);

    // An init jump beyond the file's end, so tags are looked for up to the
    // file's end: a sub-tune count of 0, a default sub-tune out of range, a
    // title running into the end of the file; then a TIME table cut by it.
    auto farEntries = [](const std::string& tags) {
        Bytes b = {0x4E, 0xFA, 0x7F, 0xF0, 0x4E, 0x75, 0, 0, 0x4E, 0x75, 0, 0};
        b.insert(b.end(), tags.begin(), tags.end());
        return b;
    };
    d = loadMemory(farEntries("SNDH##00#!07"s + std::string(40, '\0') + "TITLend"));
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_EQ(d->music_count, 1);
    EXPECT_EQ(d->default_music, 0);
    EXPECT_STREQ(d->name, "end");

    d = loadMemory(farEntries("SNDH##02"s + std::string(40, '\0') + "TIME\0\x07\x01"s));
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_EQ(d->musics[0].length_ms, 7000u);
    EXPECT_EQ(d->musics[1].length_ms, 0u);

    // The largest count a tag can give is 99, the disk's limit.
    d = loadMemory(sndhFile("##99"s));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->music_count, 99);
    EXPECT_EQ(d->musics[98].d0, 99u);
}

TEST_F(Sndh, TextMentioningSndhIsNotMusic)
{
    std::string path = sourcePath("tests/data/sndh/README.md");
    EXPECT_EQ(loadPath(path), nullptr);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Not SNDH file : no branch at the init entry",
                                                  failed(path, "validation test")}));
}

}  // namespace
