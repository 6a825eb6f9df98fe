#include "ice_packer.h"

#include <array>
#include <stdexcept>
#include <utility>

using sc68test::Bytes;
using sc68test::bytesOf;

namespace {

// Writes the packed stream in the order the depacker reads it (from the
// file's end backwards): bits gather in bytes of eight, most significant
// first; a new bit byte takes its place in the order when the first of its
// bits is written, literal bytes take theirs at once.
class ReadOrderWriter {
public:
    ReadOrderWriter() { sequence_.push_back(0x80); }  // the first register: no data bits

    void bit(unsigned b)
    {
        if (used_ == 8) {
            slot_ = sequence_.size();
            sequence_.push_back(0);
            used_ = 0;
        }
        sequence_[slot_] |= std::uint8_t(b << (7 - used_));
        ++used_;
    }
    void bits(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit(value >> i & 1);
    }
    void byte(std::uint8_t value) { sequence_.push_back(value); }

    Bytes fileOrder() const { return Bytes(sequence_.rbegin(), sequence_.rend()); }

private:
    Bytes sequence_;
    std::size_t slot_ = 0;
    int used_ = 8;
};

void literalCount(ReadOrderWriter& out, std::uint32_t count)
{
    out.bit(1);
    if (count == 1) {
        out.bit(0);
        return;
    }
    out.bit(1);
    constexpr std::array<std::pair<int, std::uint32_t>, 5> fields{{{2, 2}, {2, 5}, {3, 8}, {8, 15}, {15, 270}}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto [width, base] = fields[i];
        std::uint32_t allOnes = (1u << width) - 1;
        if (count - base < allOnes || i + 1 == fields.size()) {
            out.bits(count - base, width);
            return;
        }
        out.bits(allOnes, width);
    }
}

Bytes bigEndian(std::uint32_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

}  // namespace

Bytes icePackLiterals(const Bytes& data)
{
    // One literal run holds up to 270 + 0x7FFF bytes; that is all the tests need.
    constexpr std::size_t longestRun = 270 + 0x7FFF;
    if (data.empty() || data.size() > longestRun)
        throw std::logic_error("icePackLiterals packs 1 to 33037 bytes");
    ReadOrderWriter stream;
    literalCount(stream, std::uint32_t(data.size()));
    for (std::size_t end = data.size(); end > 0;)  // the output is produced from its end
        stream.byte(data[--end]);
    Bytes packed = stream.fileOrder();
    Bytes out = bytesOf("ICE!");
    Bytes packedSize = bigEndian(std::uint32_t(packed.size() + 12));
    Bytes unpackedSize = bigEndian(std::uint32_t(data.size()));
    out.insert(out.end(), packedSize.begin(), packedSize.end());
    out.insert(out.end(), unpackedSize.begin(), unpackedSize.end());
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
