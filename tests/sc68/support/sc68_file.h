// Builds SC68 and SNDH files in memory for the tests.
//
// An SC68 file: the identification text, the base chunk ("SC68" and the size
// of all that follows it), then chunks: "SC", a two-letter code, the payload's
// size (32 bits, little-endian), the payload. Sc68Builder writes any chunks in
// any order, well-formed or not, for the loader's own tests; buildSc68 writes a
// whole disk: a disk name, and per music the chunks given.
//
// An SNDH file: three entries, "SNDH", the tags, the code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sc68test {

using Bytes = std::vector<std::uint8_t>;

// The 56 bytes an SC68 file opens with, zero byte included.
inline const std::string sc68IdText = std::string("SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ") + '\0';

inline Bytes littleEndian(std::uint32_t value)
{
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The body of an SC68 file, chunk by chunk, and the file around it.
class Sc68Builder {
public:
    Sc68Builder& chunk(std::string_view code, const std::uint8_t* payload, std::size_t size)
    {
        body_.push_back('S');
        body_.push_back('C');
        body_.insert(body_.end(), code.begin(), code.end());
        const Bytes sizeBytes = littleEndian(std::uint32_t(size));
        body_.insert(body_.end(), sizeBytes.begin(), sizeBytes.end());
        if (size)
            body_.insert(body_.end(), payload, payload + size);
        return *this;
    }
    Sc68Builder& chunk(std::string_view code, const Bytes& payload)
    {
        return chunk(code, payload.data(), payload.size());
    }
    Sc68Builder& number(std::string_view code, std::uint32_t value) { return chunk(code, littleEndian(value)); }
    // The text with its zero byte.
    Sc68Builder& text(std::string_view code, std::string_view value)
    {
        Bytes payload = bytesOf(value);
        payload.push_back(0);
        return chunk(code, payload);
    }
    // Anything, into the body.
    Sc68Builder& raw(const Bytes& bytes)
    {
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // The whole file: identification text, base chunk over the body, then
    // `trailing` bytes after the base chunk.
    Bytes file(const Bytes& trailing = {}) const
    {
        Bytes out = fileWithBaseSize(std::uint32_t(body_.size() + 8));
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }
    // The same with a base chunk size of one's choosing.
    Bytes fileWithBaseSize(std::uint32_t baseSize) const
    {
        Bytes out(sc68IdText.begin(), sc68IdText.end());
        const Bytes base = bytesOf("SC68");
        const Bytes size = littleEndian(baseSize);
        out.insert(out.end(), base.begin(), base.end());
        out.insert(out.end(), size.begin(), size.end());
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

    const Bytes& body() const { return body_; }

private:
    Bytes body_;
};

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

// A disk named `name` ("FN") holding `musics`, each opened by "MU", and "EF"
// at the end; with a `defaultMusic` (from 0) of 0 or more, "DF" says it.
inline Bytes buildSc68(const std::vector<TestMusic>& musics, const std::string& name = "test disk",
                       int defaultMusic = -1)
{
    Sc68Builder disk;
    disk.text("FN", name);
    if (defaultMusic >= 0)
        disk.number("DF", std::uint32_t(defaultMusic));
    for (const TestMusic& music : musics) {
        disk.chunk("MU", {}).number("TY", music.hardware).number("AT", music.loadAddress).number("D0", music.d0);
        if (music.frequency)
            disk.number("FQ", music.frequency);
        if (music.frames)
            disk.number("FR", music.frames);
        if (music.seconds)
            disk.number("TI", music.seconds);
        if (!music.replay.empty())
            disk.text("RE", music.replay);
        disk.chunk("DA", music.code, music.codeSize);
    }
    return disk.chunk("EF", {}).file();
}

// Where an SNDH file's three entries branch to, as offsets into its code.
struct SndhEntries {
    std::uint32_t init = 0, exit = 0, play = 0;
};

// An SNDH file: three bra.w to the code's entries, "SNDH", the tags ("TITL..."
// up to "HDNS"), a zero to an even length, the code.
inline Bytes buildSndh(const std::string& tags, const Bytes& code, SndhEntries entries = {})
{
    std::size_t codeAt = 16 + tags.size();
    codeAt += codeAt & 1;
    Bytes file(codeAt, 0);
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
