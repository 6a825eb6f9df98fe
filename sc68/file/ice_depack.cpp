// Pack-Ice 2.x depacker.
//
// The packed file: "ICE!", the packed length (the whole file, these 12 header
// bytes included) and the unpacked length, both 32-bit big-endian, then the
// packed stream. The stream is read from its last byte towards the header and
// the output is produced from its last byte towards its first.
//
// Bits come from a one-byte register, most significant bit first. A byte put
// into the register carries eight data bits and a marker bit shifted in below
// them; when only the marker is left, the next byte is taken. The stream's
// last byte starts the register: its data bits are those above its lowest set
// bit. Plain bytes (literals) are taken from the same backward stream between
// the bits.
//
// The output is a sequence of steps until it is complete:
//   - a literal run: bit 0 means none; "10" one literal; "11" a count coded by
//     `literalFields`; the literals are then copied from the stream;
//   - if output remains, a match: a length coded by `matchLengths`, then a
//     displacement (`shortOffsets` for length 2, `offsets` otherwise); the
//     match copies `length` bytes from `length + displacement` bytes above the
//     write position, or repeats the byte just written when the displacement
//     is negative.
// Numbers of several bits are read most significant bit first.
#include "file/ice_depack.h"

#include <array>
#include <cstring>

#include "core/alloc68.h"
#include "core/big_endian.h"

namespace sc68 {
namespace {

// A literal count after "11": fields of growing width; a field holding all
// ones goes on to the next one, the last field ends the count in any case.
struct CountField {
    int bits;
    std::uint32_t base;
};
constexpr std::array<CountField, 5> literalFields{{{2, 2}, {2, 5}, {3, 8}, {8, 15}, {15, 270}}};

// Match length: a unary prefix of up to four 1 bits selects a row.
struct LengthCode {
    int extraBits;
    std::uint32_t base;
};
constexpr std::array<LengthCode, 5> matchLengths{{
    {0, 2},    // 0
    {0, 3},    // 10
    {1, 4},    // 110
    {2, 6},    // 1110
    {10, 10},  // 1111
}};

// Displacement of a match of three or more bytes: a unary prefix of up to
// two 1 bits selects a row.
struct OffsetCode {
    int bits;
    std::int32_t base;
};
constexpr std::array<OffsetCode, 3> offsets{{
    {8, 31},    // 0
    {5, -1},    // 10
    {12, 287},  // 11
}};
// Displacement of a two-byte match: one bit selects a row.
constexpr std::array<OffsetCode, 2> shortOffsets{{{6, -1}, {9, 63}}};

class BackwardStream {
public:
    BackwardStream(const std::uint8_t* first, const std::uint8_t* end) : first_(first), next_(end) {}

    bool start() { return takeByte(reg_); }

    bool bit(std::uint32_t& out)
    {
        unsigned shifted = unsigned(reg_) << 1;
        out = shifted >> 8 & 1;
        reg_ = std::uint8_t(shifted);
        if (reg_ != 0)
            return true;
        std::uint8_t byte;
        if (!takeByte(byte))
            return false;
        reg_ = std::uint8_t(byte << 1 | out);
        out = byte >> 7;
        return true;
    }

    bool bits(int count, std::uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < count; ++i) {
            std::uint32_t b;
            if (!bit(b))
                return false;
            out = out << 1 | b;
        }
        return true;
    }

    // A unary prefix: the count of 1 bits before a 0, at most `limit`.
    bool ones(int limit, int& out)
    {
        out = 0;
        while (out < limit) {
            std::uint32_t b;
            if (!bit(b))
                return false;
            if (b == 0)
                break;
            ++out;
        }
        return true;
    }

    bool takeByte(std::uint8_t& out)
    {
        if (next_ == first_)
            return false;
        out = *--next_;
        return true;
    }

private:
    const std::uint8_t* first_;
    const std::uint8_t* next_;
    std::uint8_t reg_ = 0;
};

constexpr const char* truncatedStream = "packed data ends too early";
constexpr const char* overrun = "packed data overruns its unpacked length";

const char* literalCount(BackwardStream& in, std::uint32_t& count)
{
    std::uint32_t b;
    if (!in.bit(b))
        return truncatedStream;
    if (b == 0) {
        count = 0;
        return nullptr;
    }
    if (!in.bit(b))
        return truncatedStream;
    if (b == 0) {
        count = 1;
        return nullptr;
    }
    for (std::size_t i = 0; i < literalFields.size(); ++i) {
        std::uint32_t value;
        if (!in.bits(literalFields[i].bits, value))
            return truncatedStream;
        std::uint32_t allOnes = (1u << literalFields[i].bits) - 1;
        if (value != allOnes || i + 1 == literalFields.size()) {
            count = literalFields[i].base + value;
            return nullptr;
        }
    }
    return truncatedStream;  // not reached: the last field always ends the count
}

const char* matchCode(BackwardStream& in, std::uint32_t& length, std::int32_t& displacement)
{
    int row;
    std::uint32_t value;
    if (!in.ones(int(matchLengths.size()) - 1, row))
        return truncatedStream;
    if (!in.bits(matchLengths[row].extraBits, value))
        return truncatedStream;
    length = matchLengths[row].base + value;

    OffsetCode code;
    if (length == 2) {
        std::uint32_t select;
        if (!in.bit(select))
            return truncatedStream;
        code = shortOffsets[select];
    } else {
        if (!in.ones(int(offsets.size()) - 1, row))
            return truncatedStream;
        code = offsets[row];
    }
    if (!in.bits(code.bits, value))
        return truncatedStream;
    displacement = code.base + std::int32_t(value);
    return nullptr;
}

const char* unpack(BackwardStream& in, std::uint8_t* out, std::size_t size)
{
    std::size_t pos = size;  // bytes still to produce; the next goes to out[pos - 1]
    if (!in.start())
        return truncatedStream;
    for (;;) {
        std::uint32_t count;
        if (const char* problem = literalCount(in, count))
            return problem;
        if (count > pos)
            return overrun;
        for (std::uint32_t i = 0; i < count; ++i)
            if (!in.takeByte(out[--pos]))
                return truncatedStream;
        if (pos == 0)
            return nullptr;

        std::uint32_t length;
        std::int32_t displacement;
        if (const char* problem = matchCode(in, length, displacement))
            return problem;
        std::size_t distance = displacement < 0 ? 1 : length + std::size_t(displacement);
        if (length > pos || pos - 1 + distance >= size)
            return overrun;
        for (std::uint32_t i = 0; i < length; ++i, --pos)
            out[pos - 1] = out[pos - 1 + distance];
    }
}

}  // namespace

bool isIcePacked(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 4 && (std::memcmp(bytes, "ICE!", 4) == 0 || std::memcmp(bytes, "Ice!", 4) == 0);
}

IceDepacked iceDepack(const std::uint8_t* bytes, std::size_t size, std::size_t limit)
{
    IceDepacked result;
    if (size >= 4 && std::memcmp(bytes, "Ice!", 4) == 0) {
        result.problem = "the older \"Ice!\" packing is not supported";
        return result;
    }
    if (!isIcePacked(bytes, size) || size < iceHeaderSize) {
        result.problem = "not an ICE! packed file";
        return result;
    }
    std::uint32_t packed = big_endian::read32(bytes + 4);
    std::uint32_t unpacked = big_endian::read32(bytes + 8);
    if (packed <= iceHeaderSize || packed > size) {
        result.problem = "packed length does not fit the file";
        return result;
    }
    if (unpacked == 0 || unpacked > limit) {
        result.problem = "unpacked length out of range";
        return result;
    }
    auto* out = static_cast<std::uint8_t*>(alloc68(unpacked));
    if (!out) {
        result.problem = "memory allocation";
        return result;
    }
    BackwardStream in(bytes + iceHeaderSize, bytes + packed);
    if (const char* problem = unpack(in, out, unpacked)) {
        free68(out);
        result.problem = problem;
        return result;
    }
    result.data = out;
    result.size = unpacked;
    return result;
}

}  // namespace sc68
