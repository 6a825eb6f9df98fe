// Builds SC68 files in memory for the tests: the identification text, the
// base chunk, a disk name, and per music the chunks given. And SNDH files:
// the three entries, "SNDH", the tags, the code.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sc68test {

struct TestMusic {
    const unsigned char* code = nullptr;  // the music's data ("DA")
    unsigned int codeSize = 0;
    std::uint32_t hardware = 4;           // "TY": Amiga
    std::uint32_t loadAddress = 0x10000;  // "AT"
    std::uint32_t d0 = 0;                 // "D0"
    std::uint32_t frequency = 0;          // "FQ", when not 0
    std::uint32_t frames = 0;             // "FR", when not 0
    std::uint32_t seconds = 0;            // "TI", when not 0
    std::string replay;                   // "RE", when not empty
};

inline void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline void putChunk(std::vector<std::uint8_t>& out, const char code[3], const void* payload, std::uint32_t size)
{
    out.push_back('S');
    out.push_back('C');
    out.push_back(std::uint8_t(code[0]));
    out.push_back(std::uint8_t(code[1]));
    putLe32(out, size);
    auto* bytes = static_cast<const std::uint8_t*>(payload);
    out.insert(out.end(), bytes, bytes + size);
}

inline void putNumber(std::vector<std::uint8_t>& out, const char code[3], std::uint32_t value)
{
    std::uint8_t payload[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                               std::uint8_t(value >> 24)};
    putChunk(out, code, payload, 4);
}

inline void putText(std::vector<std::uint8_t>& out, const char code[3], const std::string& text)
{
    putChunk(out, code, text.c_str(), std::uint32_t(text.size() + 1));
}

inline std::vector<std::uint8_t> buildSc68(const std::vector<TestMusic>& musics, const std::string& name = "test disk")
{
    static const char id[] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";
    std::vector<std::uint8_t> body;
    putText(body, "FN", name);
    for (const TestMusic& music : musics) {
        putChunk(body, "MU", nullptr, 0);
        putNumber(body, "TY", music.hardware);
        putNumber(body, "AT", music.loadAddress);
        putNumber(body, "D0", music.d0);
        if (music.frequency)
            putNumber(body, "FQ", music.frequency);
        if (music.frames)
            putNumber(body, "FR", music.frames);
        if (music.seconds)
            putNumber(body, "TI", music.seconds);
        if (!music.replay.empty())
            putText(body, "RE", music.replay);
        putChunk(body, "DA", music.code, music.codeSize);
    }
    putChunk(body, "EF", nullptr, 0);

    std::vector<std::uint8_t> file(id, id + 56);
    file.push_back('S');
    file.push_back('C');
    file.push_back('6');
    file.push_back('8');
    putLe32(file, std::uint32_t(body.size() + 8));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Where an SNDH file's three entries branch to, as offsets into its code.
struct SndhEntries {
    std::uint32_t init = 0, exit = 0, play = 0;
};

// An SNDH file: three bra.w to the code's entries, "SNDH", the tags ("TITL..."
// up to "HDNS"), a zero to an even length, the code.
inline std::vector<std::uint8_t> buildSndh(const std::string& tags, const std::vector<std::uint8_t>& code,
                                           SndhEntries entries = {})
{
    std::size_t codeAt = 16 + tags.size();
    codeAt += codeAt & 1;
    std::vector<std::uint8_t> file(codeAt, 0);
    const std::uint32_t targets[] = {entries.init, entries.exit, entries.play};
    for (std::size_t entry = 0; entry < 3; ++entry) {
        const std::size_t displacement = codeAt + targets[entry] - (4 * entry + 2);
        file[4 * entry] = 0x60;  // bra.w
        file[4 * entry + 2] = std::uint8_t(displacement >> 8);
        file[4 * entry + 3] = std::uint8_t(displacement);
    }
    std::memcpy(file.data() + 12, "SNDH", 4);
    std::memcpy(file.data() + 16, tags.data(), tags.size());
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

}  // namespace sc68test
