#include "sc68_file.h"

namespace tunegen {
namespace {

void putLong(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char code[3], const std::vector<std::uint8_t>& payload)
{
    out.push_back('S');
    out.push_back('C');
    out.push_back(static_cast<std::uint8_t>(code[0]));
    out.push_back(static_cast<std::uint8_t>(code[1]));
    putLong(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<std::uint8_t> text(const std::string& s)
{
    std::vector<std::uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> number(std::uint32_t value)
{
    std::vector<std::uint8_t> bytes;
    putLong(bytes, value);
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> writeSc68(const Sc68Music& music)
{
    std::vector<std::uint8_t> body;
    chunk(body, "FN", text(music.title));
    chunk(body, "MU", {});
    chunk(body, "AN", text(music.composer));
    chunk(body, "CN", text(music.composer));
    chunk(body, "AT", number(music.loadAddress));
    chunk(body, "TI", number(music.seconds));
    chunk(body, "TY", number(music.hardware));
    chunk(body, "LP", number(0xffffffff));
    chunk(body, "DA", music.data);
    chunk(body, "EF", {});

    std::vector<std::uint8_t> file;
    for (char c : sc68Identification)
        file.push_back(static_cast<std::uint8_t>(c));
    for (char c : {'S', 'C', '6', '8'})
        file.push_back(static_cast<std::uint8_t>(c));
    putLong(file, static_cast<std::uint32_t>(body.size() + 8));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace tunegen
