// gzip and Pack-Ice inputs: unpacked and loaded again, with bounded output.
#include <zlib.h>

#include "ice_packer.h"
#include "loader_fixture.h"

namespace {

// One deflate call with Z_FINISH into a buffer of deflateBound's size; window bits of 16 +
// MAX_WBITS ask zlib for a gzip wrapper rather than a raw zlib stream.
Bytes gzipped(const Bytes& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The title "Packed", a time of 7 (read back as 7000 ms) and 40 bytes of data give the checks
// below something to match.
Bytes smallSc68()
{
    return Sc68Builder().text("FN", "Packed").chunk("MU", {}).number("TI", 7).chunk("DA", Bytes(40, 0x4E)).file();
}

// Overwrites a 32-bit big-endian field of an ICE! header: offset 4 holds the packed length and
// offset 8 the unpacked length, as icePackLiterals lays them out after "ICE!".
void setBigEndian(Bytes& b, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

class PackedInput : public LoaderTest {};

TEST_F(PackedInput, GzipNamedFileLoadsButNotFromMemory)
{
    Bytes packed = gzipped(smallSc68());
    std::string path = tempPath("packed.sc68.gz");
    writeWholeFile(path, packed);
    sc68::disk* d = loadPath(path);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_STREQ(d->name, "Packed");
    EXPECT_EQ(d->musics[0].length_ms, 7000u);

    // The same gzip bytes given from memory are not unpacked: the loader reports a missing SC68
    // ID, then the read-header failure.
    EXPECT_EQ(loadMemory(packed), nullptr);
    EXPECT_EQ(errors(),
              (std::vector<std::string>{"Not SC68 file : Missing ID", failed(memoryName(packed), "read header")}));
}

TEST_F(PackedInput, GzipAroundIcePackedSndhLoads)
{
    std::string path = tempPath("bla.sndh.gz");
    writeWholeFile(path, gzipped(readWholeFile(sourcePath("tests/data/sndh/Bla.sndh"))));
    sc68::disk* d = loadPath(path);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_STREQ(d->name, "Bla");
}

TEST_F(PackedInput, GzipFailuresAreReadHeader)
{
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"more than the input limit", gzipped(Bytes(sc68::loaderInputLimit + 1, 0)), "gzip : inflated data too large"},
        {"cut short",
         [] {
             Bytes b = gzipped(smallSc68());
             b.resize(b.size() / 2);
             return b;
         }(),
         "gzip : corrupt or truncated data"},
        {"corrupt",
         [] {
             Bytes b = gzipped(smallSc68());
             // Everything after the 10-byte gzip header becomes 0xFF, which keeps the gzip
             // signature but spoils the deflate data.
             for (std::size_t i = 10; i < b.size(); ++i)
                 b[i] = 0xFF;
             return b;
         }(),
         "gzip : corrupt or truncated data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one temporary path, and the expected failure names that path.
        std::string path = tempPath("bad.gz");
        writeWholeFile(path, c.file);
        EXPECT_EQ(loadPath(path), nullptr);
        EXPECT_EQ(errors(), (std::vector<std::string>{c.message, failed(path, "read header")}));
    }
}

TEST_F(PackedInput, IcePackedSc68LoadsLikeThePlainFile)
{
    Bytes packed = icePackLiterals(smallSc68());
    sc68::disk* d = loadMemory(packed);
    ASSERT_NE(d, nullptr) << ::testing::PrintToString(errors());
    EXPECT_STREQ(d->name, "Packed");
    EXPECT_EQ(d->musics[0].data_size, 40u);
}

TEST_F(PackedInput, IcePackingIsFollowedThreeLevelsDeep)
{
    // Three nested ICE! layers still load; a fourth layer is refused with its own message.
    Bytes three = icePackLiterals(icePackLiterals(icePackLiterals(smallSc68())));
    ASSERT_NE(loadMemory(three), nullptr) << ::testing::PrintToString(errors());

    Bytes four = icePackLiterals(three);
    EXPECT_EQ(loadMemory(four), nullptr);
    EXPECT_EQ(errors(), (std::vector<std::string>{"ICE! : packed more than 3 times over",
                                                  failed(memoryName(four), "read header")}));
}

TEST_F(PackedInput, IceFailuresAreReadHeader)
{
    // A real ICE!-packed file is the base of each case, so every failure comes from one damaged
    // field or the stream alone.
    Bytes real = readWholeFile(sourcePath("tests/data/sndh/Lap_27.sndh"));
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"unpacked length above the limit",
         [&] {
             Bytes b = real;
             setBigEndian(b, 8, std::uint32_t(sc68::loaderInputLimit + 1));
             return b;
         }(),
         "ICE! : unpacked length out of range"},
        {"packed length beyond the file",
         [&] {
             Bytes b = real;
             setBigEndian(b, 4, std::uint32_t(b.size() + 1));
             return b;
         }(),
         "ICE! : packed length does not fit the file"},
        {"stream cut in half",
         [&] {
             Bytes b = real;  // the header, then the second half of the stream
             // Keeps the 12-byte header and the last half of the stream; the depacker reads from
             // the file's end backwards, so the stream begins intact but runs out early, and the
             // packed length is updated to the new size so that only the early end is reported.
             b.erase(b.begin() + 12, b.end() - (real.size() - 12) / 2);
             setBigEndian(b, 4, std::uint32_t(b.size()));
             return b;
         }(),
         "ICE! : packed data ends too early"},
        {"the older Ice! packing",
         [&] {
             Bytes b = real;
             // Turns "ICE!" into "Ice!", the older signature.
             b[1] = 'c';
             b[2] = 'e';
             return b;
         }(),
         "ICE! : the older \"Ice!\" packing is not supported"},
        {"unpacked length too small for the stream",
         [&] {
             Bytes b = real;
             // Declares an unpacked length of 1000, smaller than the stream produces, so the
             // depacker overruns it.
             setBigEndian(b, 8, 1000);
             return b;
         }(),
         "ICE! : packed data overruns its unpacked length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // memoryName(c.file) matches because the loader is given this very buffer.
        EXPECT_EQ(loadMemory(c.file), nullptr);
        EXPECT_EQ(errors(), (std::vector<std::string>{c.message, failed(memoryName(c.file), "read header")}));
    }
}

}  // namespace
