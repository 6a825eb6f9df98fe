// SC68 files: layout, chunk walk, defaults, validation and failure messages.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/alloc68.h"
#include "ice_packer.h"
#include "loader_fixture.h"

namespace {

using sc68::disk;
using sc68::music;

// Builds `size` bytes of 0x71 with a chosen first byte, so a test can check both ends of the
// loaded data (first byte, then 0x71 at the last index); `size` must be at least 1, since index 0
// is written unconditionally.
Bytes filler(std::size_t size, std::uint8_t first = 0x4E)
{
    Bytes data(size, 0x71);
    data[0] = first;
    return data;
}

// The layout of the program's own tune: one Amiga music whose "TI" wraps.
Sc68Builder programTuneLayout()
{
    // Text and number chunks before the first MU describe the disk, and those after a MU belong to
    // that music. TI 0xFFFFFFFF seconds times 1000 wraps to 4294966296 ms, and 8206 filler bytes
    // make DA the bulk of the body.
    Sc68Builder tune;
    tune.text("FN", "Nine Char")
        .chunk("MU", {})
        .text("AN", "Ten Chars!")
        .text("CN", "Ten Chars!")
        .number("AT", 0x2D6D0)
        .number("TI", 0xFFFFFFFF)
        .number("TY", 4)
        .number("LP", 0xFFFFFFFF)
        .chunk("DA", filler(8206))
        .chunk("EF", {});
    return tune;
}

class Sc68File : public LoaderTest {};

TEST_F(Sc68File, ProgramTuneLayoutLoadsWithItsDefaults)
{
    // Body sizes are the 8-byte chunk headers plus the payloads: FN 18, MU 8, AN 19, CN 19, four
    // numbers at 12 each, DA 8214 and EF 8, which gives 8334. The file is then 56 id bytes + 8
    // base header bytes + 8334 = 8398.
    Bytes file = programTuneLayout().file();
    ASSERT_EQ(file.size(), 8398u);
    std::uint32_t baseSize;
    // Bytes 60 to 63 follow the 56-byte identification text and the 4-byte base chunk name, and
    // they hold the base chunk size: body 8334 + 8 = 8342.
    std::memcpy(&baseSize, file.data() + 60, 4);
    ASSERT_EQ(baseSize, 8342u);

    disk* d = loadMemory(file);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_STREQ(d->name, "Nine Char");
    EXPECT_EQ(d->music_count, 1);
    EXPECT_EQ(d->default_music, 0);
    EXPECT_EQ(d->hardware, sc68::hardwareAmiga);
    // The disk's length is the sum of its musics' lengths, and here there is only one music.
    EXPECT_EQ(d->length_ms, 4294966296u);
    const music& m = d->musics[0];
    EXPECT_EQ(m.frequency, 50u);
    EXPECT_EQ(m.d0, 0u);
    EXPECT_EQ(m.load_address, 0x2D6D0u);
    EXPECT_STREQ(m.name, "Nine Char");
    EXPECT_STREQ(m.author, "Ten Chars!");
    EXPECT_STREQ(m.composer, "Ten Chars!");
    EXPECT_EQ(m.replay, nullptr);
    EXPECT_EQ(m.length_ms, 4294966296u);
    // 4294966296 ms * 50 Hz / 1000 = 214748314.8, truncated to 214748314.
    EXPECT_EQ(m.frames, 214748314u);
    EXPECT_EQ(m.start_ms, 0u);
    EXPECT_EQ(m.hardware, sc68::hardwareAmiga);
    ASSERT_EQ(m.data_size, 8206u);
    EXPECT_EQ(m.data[0], 0x4E);
    EXPECT_EQ(m.data[8205], 0x71);
    // The loaded form keeps its own copy: texts and data point into the disk's block.
    auto* block = reinterpret_cast<const std::uint8_t*>(d);
    // The music data lies inside the disk's own allocation, past its start, and not at the
    // matching offset of the source buffer `file`.
    EXPECT_GT(m.data, block);
    EXPECT_NE(m.data, file.data() + (m.data - block));
    EXPECT_TRUE(errors().empty());
}

// One accepted file: `what` labels the SCOPED_TRACE, `file` builds the bytes and `check` inspects
// the loaded disk.
struct LoadCase {
    const char* what;
    std::function<Bytes()> file;
    std::function<void(const disk&)> check;
};

// This is the smallest valid body, one MU then a 6-byte DA. Cases append chunks to it, and those
// chunks attach to this music unless a new MU comes first.
Sc68Builder oneMusic()
{
    Sc68Builder b;
    b.chunk("MU", {}).chunk("DA", filler(6));
    return b;
}

const LoadCase loadCases[] = {
    {"body ending after its last chunk without EF", [] { return oneMusic().file(); },
     [](const disk& d) { EXPECT_EQ(d.music_count, 1); }},
    {"bytes after EF inside the body", [] { return oneMusic().chunk("EF", {}).raw(bytesOf("junk")).file(); },
     [](const disk& d) { EXPECT_EQ(d.music_count, 1); }},
    {"EF whose size runs past the body", [] { return oneMusic().number("EF", 1000).file(); },
     [](const disk& d) { EXPECT_EQ(d.music_count, 1); }},
    {"bytes after the base chunk", [] { return oneMusic().file(bytesOf("trailing bytes, not SC")); },
     [](const disk& d) { EXPECT_EQ(d.music_count, 1); }},
    {"unknown and 68 chunks skipped by their size",
     [] {
         // Chunks the loader does not use for a music ("68", and LP given eight bytes of payload)
         // are passed over by their size fields, so the payload "SCMUxxxx" is not read as a MU
         // chunk.
         return Sc68Builder()
             .chunk("68", filler(5))
             .chunk("MU", {})
             .chunk("LP", bytesOf("SCMUxxxx"))
             .chunk("DA", filler(3))
             .file();
     },
     [](const disk& d) {
         EXPECT_EQ(d.music_count, 1);
         EXPECT_EQ(d.musics[0].data_size, 3u);
     }},
    {"defaults of a bare music", [] { return oneMusic().file(); },
     [](const disk& d) {
         const music& m = d.musics[0];
         EXPECT_STREQ(d.name, "???");
         EXPECT_EQ(m.frequency, 50u);
         EXPECT_EQ(m.load_address, 0x8000u);
         EXPECT_EQ(m.hardware, sc68::hardwareAtariSt);
         EXPECT_EQ(d.hardware, sc68::hardwareAtariSt);
         EXPECT_EQ(m.length_ms, 0u);
         EXPECT_EQ(m.frames, 0u);
         EXPECT_STREQ(m.name, "???");
         EXPECT_STREQ(m.author, "???");
         EXPECT_STREQ(m.composer, "???");
         EXPECT_EQ(m.replay, nullptr);
     }},
    {"TI without FR gives frames from the length", [] { return oneMusic().number("TI", 10).number("FQ", 60).file(); },
     [](const disk& d) {
         EXPECT_EQ(d.musics[0].length_ms, 10000u);
         EXPECT_EQ(d.musics[0].frames, 600u);
     }},
    {"FR overrides TI, truncated toward zero",
     [] { return oneMusic().number("TI", 99).number("FR", 1000).number("FQ", 3).file(); },
     [](const disk& d) {
         // FR 1000 frames at FQ 3 Hz: 1000 * 1000 / 3 = 333333.3 ms, stored as 333333 even though
         // TI 99 came first.
         EXPECT_EQ(d.musics[0].length_ms, 333333u);
         EXPECT_EQ(d.musics[0].frames, 1000u);
     }},
    {"lengths computed in double precision, low 32 bits kept",
     [] { return oneMusic().number("FR", 0xFFFFFFFF).number("FQ", 1).chunk("MU", {}).number("TI", 5000000).file(); },
     [](const disk& d) {
         EXPECT_EQ(d.musics[0].length_ms, 4294966296u);  // 4294967295000 modulo 2^32
         EXPECT_EQ(d.musics[1].length_ms, 705032704u);   // 5000000000 modulo 2^32
         EXPECT_EQ(d.musics[1].frames, 35251635u);       // 705032704 * 50 / 1000, no 32-bit overflow
     }},
    {"a second music takes the first one's data, author and composer",
     [] {
         // The second music has no DA, AN or CN of its own and inherits them from the first.
         return Sc68Builder()
             .text("FN", "Disk")
             .chunk("MU", {})
             .text("AN", "First")
             .text("MN", "One")
             .number("TI", 2)
             .number("TY", 4)
             .chunk("DA", filler(6, 0x11))
             .chunk("MU", {})
             .number("TI", 3)
             .number("TY", 2)
             .file();
     },
     [](const disk& d) {
         ASSERT_EQ(d.music_count, 2);
         const music& first = d.musics[0];
         const music& second = d.musics[1];
         EXPECT_EQ(second.data, first.data);
         EXPECT_EQ(second.data_size, 6u);
         EXPECT_STREQ(first.composer, "First");  // composer absent: the author
         EXPECT_STREQ(second.author, "First");
         EXPECT_STREQ(second.composer, "First");
         EXPECT_STREQ(second.name, "One");
         // Each music starts where the ones before it end, so the second starts after the first's
         // TI of 2 s.
         EXPECT_EQ(second.start_ms, 2000u);
         // 2 s + 3 s summed over the musics.
         EXPECT_EQ(d.length_ms, 5000u);
         // The disk hardware is the OR of the musics' TY values: 4 | 2 = 6.
         EXPECT_EQ(d.hardware, 6u);
     }},
    {"a composer carries over before the music's own author",
     [] { return oneMusic().text("AN", "A").text("CN", "C").chunk("MU", {}).text("AN", "B").chunk("MU", {}).file(); },
     [](const disk& d) {
         // The second music's own AN replaces the inherited author, while CN "C" from the first
         // music still carries over. The third music then inherits both from the second.
         EXPECT_STREQ(d.musics[1].author, "B");
         EXPECT_STREQ(d.musics[1].composer, "C");
         EXPECT_STREQ(d.musics[2].author, "B");
     }},
    {"DF 5 with 2 musics is taken as 0", [] { return oneMusic().number("DF", 5).chunk("MU", {}).file(); },
     [](const disk& d) { EXPECT_EQ(d.default_music, 0); }},
    {"DF 1 with 2 musics", [] { return oneMusic().chunk("MU", {}).number("DF", 1).file(); },
     [](const disk& d) { EXPECT_EQ(d.default_music, 1); }},
    {"negative DF is taken as 0", [] { return oneMusic().number("DF", 0xFFFFFFFF).file(); },
     [](const disk& d) { EXPECT_EQ(d.default_music, 0); }},
    {"RE, D0 and AT kept", [] { return oneMusic().text("RE", "mwplay").number("D0", 3).number("AT", 0x10000).file(); },
     [](const disk& d) {
         EXPECT_STREQ(d.musics[0].replay, "mwplay");
         EXPECT_EQ(d.musics[0].d0, 3u);
         EXPECT_EQ(d.musics[0].load_address, 0x10000u);
     }},
    {"the 100th MU ends the walk, 99 musics stay",
     [] {
         // oneMusic gives one MU, and the loop adds 99 more for 100 in all. The walk stops at the
         // 100th, so the trailing bytes, which are no chunk, are never read.
         Sc68Builder b = oneMusic();
         for (int i = 1; i < 100; ++i)
             b.chunk("MU", {});
         return b.raw(bytesOf("whatever follows")).file();
     },
     [](const disk& d) {
         EXPECT_EQ(d.music_count, 99);
         // Data carries forward through every data-less music up to the last kept one.
         EXPECT_EQ(d.musics[98].data, d.musics[0].data);
     }},
    {"a text without its zero byte at the body's end",
     [] { return oneMusic().chunk("FN", bytesOf("abc")).file(bytesOf("XYZ")); },
     [](const disk& d) { EXPECT_STREQ(d.name, "abc"); }},
    {"a number chunk with no payload at the body's end", [] { return oneMusic().chunk("TY", {}).file(); },
     [](const disk& d) { EXPECT_EQ(d.musics[0].hardware, sc68::hardwareAtariSt); }},
};

TEST_F(Sc68File, LoadsEdgeCases)
{
    // Every case must load and record no error at all.
    for (const LoadCase& c : loadCases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.file();
        disk* d = loadMemory(file);
        ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
        c.check(*d);
        EXPECT_TRUE(errors().empty());
    }
}

// One refused file. After the messages the loader records itself, the last line is always the one
// built by failed() from the source name and `reason`.
struct FailureCase {
    const char* what;
    std::function<Bytes()> file;
    std::vector<std::string> ownMessages;  // recorded before the "Failed" line
    std::string reason;
};

// The identification text is truncated when `size` is below 56 and zero-padded when it is above.
Bytes idOnly(std::size_t size)
{
    Bytes b(sc68IdText.begin(), sc68IdText.end());
    b.resize(size);
    return b;
}

const FailureCase failureCases[] = {
    {"fewer than 56 bytes", [] { return idOnly(55); }, {"Not SC68 file : Missing ID"}, "read header"},
    {"a wrong identification text",
     [] {
         Bytes b = oneMusic().file();
         // Flipping one bit inside the 56-byte identification text makes it no longer match.
         b[20] ^= 0x20;
         return b;
     },
     {"Not SC68 file : Missing ID"},
     "read header"},
    {"no base chunk", [] { return idOnly(56); }, {"Not SC68 file : Missing BASE Chunk"}, "read header"},
    {"a base chunk of another name",
     [] {
         Bytes b = oneMusic().file();
         // Byte 59 is the last letter of the base chunk name, so the name becomes "SC69".
         b[59] = '9';
         return b;
     },
     {"Not SC68 file : Missing BASE Chunk"},
     "read header"},
    {"no base chunk size",
     [] {
         Bytes b = idOnly(56);
         // Only two of the four size bytes follow the base chunk name, so the size cannot be read.
         b.insert(b.end(), {'S', 'C', '6', '8', 9, 0});
         return b;
     },
     {"Not SC68 file : Weird BASE Chunk size"},
     "read header"},
    {"a base chunk size of 8",
     [] { return oneMusic().fileWithBaseSize(8); },
     {"Not SC68 file : Weird BASE Chunk size"},
     "read header"},
    {"a body longer than the file", [] { return oneMusic().fileWithBaseSize(0xFFFFFFF0); }, {}, "read data"},
    {"a body of one MU",
     [] { return Sc68Builder().chunk("MU", {}).file(); },
     {"music #0 as no data"},
     "validation test"},
    {"a music without data after one without",
     [] { return Sc68Builder().chunk("MU", {}).chunk("MU", {}).chunk("DA", filler(2)).file(); },
     {"music #0 as no data"},
     "validation test"},
    {"a body without MU", [] { return Sc68Builder().text("FN", "x").file(); }, {"No music defined"}, "validation test"},
    {"a one-byte body", [] { return Sc68Builder().raw(bytesOf("x")).file(); }, {}, "prematured end of file"},
    {"MN before any MU", [] { return Sc68Builder().text("MN", "early").chunk("MU", {}).file(); }, {}, "MN"},
    {"DA before any MU", [] { return Sc68Builder().chunk("DA", filler(4)).file(); }, {}, "DA"},
    {"a payload running past the body",
     [] {
         // A chunk header claims 100 payload bytes, yet only the 5 bytes of "short" remain in the
         // body.
         Sc68Builder b = oneMusic();
         b.raw(bytesOf("SCAN")).raw(littleEndian(100)).raw(bytesOf("short"));
         return b.file();
     },
     {},
     "prematured end of file"},
    {"fewer than 8 bytes left over",
     [] { return oneMusic().raw(bytesOf("SCFN\1")).file(); },
     {},
     "prematured end of file"},
    {"bytes that do not begin with SC",
     [] { return oneMusic().raw(bytesOf("XXXXXXXXXX")).file(); },
     {},
     "prematured end of file"},
};

TEST_F(Sc68File, FailuresRecordTheirMessagesAndReason)
{
    for (const FailureCase& c : failureCases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.file();
        // Each failure must both return null and leave exactly the expected messages.
        EXPECT_EQ(loadMemory(file), nullptr);
        std::vector<std::string> expected = c.ownMessages;
        expected.push_back(failed(memoryName(file), c.reason));
        EXPECT_EQ(errors(), expected);
    }
}

TEST_F(Sc68File, NamedFileLoadsAndNamesItsFailures)
{
    std::string path = tempPath("tune.sc68");
    writeWholeFile(path, programTuneLayout().file());
    // The same layout loaded from disk gives the same frame count as from memory.
    disk* d = loadPath(path);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_EQ(d->musics[0].frames, 214748314u);

    std::string broken = tempPath("broken.sc68");
    // MN before any MU is refused, and the failure line names the path.
    writeWholeFile(broken, Sc68Builder().text("MN", "x").file());
    EXPECT_EQ(loadPath(broken), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{failed(broken, "MN")});

    std::string missing = tempPath("does-not-exist.sc68");
    EXPECT_EQ(loadPath(missing), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{failed(missing, "open failure")});

    // A directory opens no more than a missing file does, and both report "open failure".
    std::string directory = ::testing::TempDir();
    EXPECT_EQ(loadPath(directory), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{failed(directory, "open failure")});

    // A null path is reported under the name "<nil>".
    EXPECT_EQ(sc68::SC68file_load(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{failed("<nil>", "open failure")});
}

// Every block the loader takes goes through the library's handlers and is
// given back by the release; a failing allocator gives "memory allocation".
int liveBlocks = 0;
bool refuseAllocations = false;
// While refusing, the allocator returns null without counting; otherwise each granted block adds
// one to liveBlocks.
void* countingAlloc(unsigned int size)
{
    if (refuseAllocations)
        return nullptr;
    ++liveBlocks;
    return std::malloc(size);
}
// Each release subtracts one, so a balanced load and release ends at zero.
void countingFree(void* block)
{
    --liveBlocks;
    std::free(block);
}

class Sc68FileMemory : public LoaderTest {
protected:
    // The counters are reset and the counting handlers installed after the base setup, so only
    // this test's blocks are counted.
    void SetUp() override
    {
        LoaderTest::SetUp();
        liveBlocks = 0;
        refuseAllocations = false;
        sc68::setMemoryHandlers(countingAlloc, countingFree);
    }
    // The handlers are put back only after the base teardown, so any block released during that
    // teardown still reaches countingFree.
    void TearDown() override
    {
        LoaderTest::TearDown();
        sc68::setMemoryHandlers(nullptr, nullptr);
    }
};

TEST_F(Sc68FileMemory, UsesTheLibraryHandlersAndReleasesEverything)
{
    Bytes file = programTuneLayout().file();
    ASSERT_NE(loadMemory(file), nullptr);
    EXPECT_EQ(liveBlocks, 1);  // one block per disk
    // Releasing by hand and clearing `loaded` leaves the fixture no pointer to the freed disk, and
    // lets the count be checked at zero.
    sc68::SC68file_release(loaded);
    loaded = nullptr;
    EXPECT_EQ(liveBlocks, 0);

    // The ICE!-packed copy goes through unpacking before the SC68 walk, but it must still leave
    // only the disk's block alive.
    ASSERT_NE(loadMemory(icePackLiterals(file)), nullptr);
    EXPECT_EQ(liveBlocks, 1);  // the unpacked bytes are given back
}

TEST_F(Sc68FileMemory, RefusedMemoryIsReported)
{
    // With every allocation refused, the only recorded line is the failure with reason "memory
    // allocation".
    refuseAllocations = true;
    Bytes file = oneMusic().file();
    EXPECT_EQ(loadMemory(file), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{failed(memoryName(file), "memory allocation")});
}

}  // namespace
