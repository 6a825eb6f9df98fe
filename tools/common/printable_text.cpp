#include "printable_text.h"

#include <cstdint>
#include <cstdio>

namespace tool {
namespace {

// A UTF-8 sequence at the start of `text`: its length (1 .. 4) and code
// point, or length 0 when the bytes are not valid UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF included).
struct Sequence {
    std::size_t length;
    std::uint32_t codePoint;
};

Sequence decode(std::string_view text)
{
    const auto byte = [&](std::size_t at) { return std::uint8_t(text[at]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return {1, lead};
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, lowest = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length)
        return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, 0};
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {0, 0};
    return {length, codePoint};
}

// On Windows the backslash separates a path's names and shows as it is;
// elsewhere it is the escapes' own character and is doubled.
#ifdef _WIN32
constexpr bool backslashPasses = true;
#else
constexpr bool backslashPasses = false;
#endif

bool isControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

void appendFormatted(std::string& out, const char* format, unsigned value)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, value);
    out += escaped;
}

}  // namespace

void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | codePoint >> 6);
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xE0 | codePoint >> 12);
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Sequence sequence = decode(text.substr(at));
        if (sequence.length == 0) {
            appendFormatted(out, "\\x%02x", std::uint8_t(text[at]));
            ++at;
            continue;
        }
        switch (sequence.codePoint) {
        case '\\': out += backslashPasses ? "\\" : "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0x1B: out += "\\e"; break;
        default:
            if (sequence.codePoint < 0x80 && isControl(sequence.codePoint))
                appendFormatted(out, "\\x%02x", sequence.codePoint);
            else if (isControl(sequence.codePoint))
                appendFormatted(out, "\\u%04x", sequence.codePoint);
            else
                out.append(text.substr(at, sequence.length));
        }
        at += sequence.length;
    }
    return out;
}

std::string printable(const char* text) { return text ? printable(std::string_view(text)) : std::string(); }

std::string jsonString(const char* text)
{
    if (!text)
        return "null";
    const std::string_view view(text);
    std::string out = "\"";
    for (std::size_t at = 0; at < view.size();) {
        Sequence sequence = decode(view.substr(at));
        const bool utf8 = sequence.length != 0;
        if (!utf8)
            sequence = {1, std::uint8_t(view[at])};  // Latin-1
        const std::uint32_t codePoint = sequence.codePoint;
        if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += char(codePoint);
        } else if (codePoint == '\n') {
            out += "\\n";
        } else if (codePoint == '\r') {
            out += "\\r";
        } else if (codePoint == '\t') {
            out += "\\t";
        } else if (isControl(codePoint)) {
            appendFormatted(out, "\\u%04x", codePoint);
        } else if (!utf8) {
            appendUtf8(out, codePoint);
        } else {
            out.append(view.substr(at, sequence.length));
        }
        at += sequence.length;
    }
    return out + "\"";
}

std::size_t columnsOf(std::string_view text)
{
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size(); ++columns) {
        const std::size_t length = decode(text.substr(at)).length;
        at += length ? length : 1;
    }
    return columns;
}

std::string_view fitColumns(std::string_view text, std::size_t columns)
{
    std::size_t at = 0;
    for (std::size_t used = 0; at < text.size() && used < columns; ++used) {
        const std::size_t length = decode(text.substr(at)).length;
        at += length ? length : 1;
    }
    return text.substr(0, at);
}

}  // namespace tool
