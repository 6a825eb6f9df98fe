// Builds small SC68 files (and ICE!-packed copies) for the loader's tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class Sc68Builder {
public:
    Sc68Builder& chunk(std::string_view code, const Bytes& payload);
    Sc68Builder& number(std::string_view code, std::uint32_t value);
    Sc68Builder& text(std::string_view code, std::string_view value);  // with its zero byte
    Sc68Builder& raw(const Bytes& bytes);                               // anything, into the body

    // The whole file: identification text, base chunk over the body, then
    // `trailing` bytes after the base chunk.
    Bytes file(const Bytes& trailing = {}) const;
    // The same with a base chunk size of one's choosing.
    Bytes fileWithBaseSize(std::uint32_t baseSize) const;

    const Bytes& body() const { return body_; }

private:
    Bytes body_;
};

extern const std::string sc68IdText;  // the 56 bytes, zero byte included

Bytes littleEndian(std::uint32_t value);
Bytes bytesOf(std::string_view text);

// An ICE! file holding `data` (1 to 33037 bytes) as one literal run.
Bytes icePackLiterals(const Bytes& data);

Bytes readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const Bytes& bytes);
