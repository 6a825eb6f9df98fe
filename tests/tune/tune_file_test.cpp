// The committed and embedded tune has exactly the chunk layout the program's
// SC68 file must have.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> committedTune()
{
    std::ifstream in(std::string(ZR_SOURCE_DIR) + "/assets/tune.sc68", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t little(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct Chunk {
    const char* code;
    std::uint32_t size;
    std::int64_t number;  // expected 32-bit payload, or -1
};

constexpr Chunk expectedChunks[] = {
    {"FN", 10, -1},        {"MU", 0, -1}, {"AN", 11, -1},        {"CN", 11, -1},   {"AT", 4, 0x2D6D0},
    {"TI", 4, 0xFFFFFFFF}, {"TY", 4, 4},  {"LP", 4, 0xFFFFFFFF}, {"DA", 8206, -1}, {"EF", 0, -1},
};

TEST(Tune, HasTheProgramsChunkLayout)
{
    const auto file = committedTune();
    ASSERT_EQ(file.size(), 8398u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 56),
              std::string("SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  \0", 56));
    EXPECT_EQ(std::string(file.begin() + 56, file.begin() + 60), "SC68");
    EXPECT_EQ(little(file, 60), 8342u);

    std::size_t at = 64;
    std::string author;
    for (const Chunk& c : expectedChunks) {
        SCOPED_TRACE(c.code);
        ASSERT_LE(at + 8, file.size());
        EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + 4), std::string("SC") + c.code);
        ASSERT_EQ(little(file, at + 4), c.size);
        const std::size_t payload = at + 8;
        if (c.number >= 0) {
            EXPECT_EQ(little(file, payload), static_cast<std::uint32_t>(c.number));
        }
        if (c.code == std::string("FN")) {
            EXPECT_EQ(std::string(file.begin() + payload, file.begin() + payload + 10), std::string("QUARVELIN\0", 10));
        }
        if (c.code == std::string("AN") || c.code == std::string("CN")) {
            std::string text(file.begin() + payload, file.begin() + payload + 11);
            EXPECT_EQ(text[10], '\0');
            EXPECT_EQ(std::strlen(text.c_str()), 10u);
            if (author.empty())
                author = text;
            EXPECT_EQ(text, author);
        }
        at = payload + c.size;
    }
    EXPECT_EQ(at, 8398u);
}

// The data is the replay: three word branches (init, stop, play) into its code.
TEST(Tune, DataStartsWithTheReplaysEntries)
{
    const auto file = committedTune();
    ASSERT_EQ(file.size(), 8398u);
    const std::size_t data = 184;  // the DA payload
    ASSERT_EQ(std::string(file.begin() + data - 8, file.begin() + data - 4), "SCDA");
    for (std::size_t entry = 0; entry < 12; entry += 4) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(file[data + entry], 0x60);
        EXPECT_EQ(file[data + entry + 1], 0x00);
        const int displacement = static_cast<std::int16_t>(file[data + entry + 2] << 8 | file[data + entry + 3]);
        const int target = static_cast<int>(entry) + 2 + displacement;
        EXPECT_GE(target, 12);
        EXPECT_LT(target, 8206);
        EXPECT_EQ(target % 2, 0);
    }
}

TEST(Tune, ProgramEmbedsTheCommittedFile)
{
    const auto file = committedTune();
    ASSERT_EQ(tuneFileSize, file.size());
    EXPECT_EQ(std::memcmp(tuneFile, file.data(), file.size()), 0);
}

}  // namespace
