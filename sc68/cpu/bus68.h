// The 68000's address bus: 24 address lines, RAM from address 0 and devices
// (Paula, YM-2149, MFP, STE DMA sound ...) plugged in by address range.
//
// RAM is a flat byte array in the 68000's own (big-endian) byte order that the
// machine layer allocates and attaches; the processor reads and writes it
// directly, without calling anything. Everything outside RAM goes through the
// slow path below: a mapped device's handlers, or the unmapped-address rules
// (reads give unmappedValue(), writes are ignored). No bus error is raised.
//
// Device handlers receive the address already reduced to 24 bits and the
// processor's cycle counter at the start of the access, so a device can catch
// up with emulated time before it answers. Handlers must not throw. Code that
// runs outside RAM is read from a ROM's bytes when its device gives them, else
// through the bus a whole instruction at a time: the opcode and the four words
// after it, all at the cycle the instruction starts.
#pragma once
#include <cstdint>

namespace sc68 {

// One device's handlers. Any of them may be null:
// - a missing byte read is served by the word read (the half at the address);
// - a missing word read is served by two byte reads (even address first);
// - a missing byte write becomes a word write at the even address with the byte
//   on both halves, as the 68000 drives a byte on the data bus;
// - a missing word write becomes two byte writes (even address first);
// - with neither handler of a kind, reads give the unmapped value and writes
//   are ignored.
// A ROM may also give its bytes (`memory`, in the 68000's order, `memorySize`
// of them from the device's first address, an even count): reads there come
// from them without a call, and code runs from them without the bus.
struct BusDevice68 {
    const std::uint8_t* memory = nullptr;
    std::uint32_t memorySize = 0;
    void* context = nullptr;
    std::uint8_t (*readByte)(void* context, std::uint32_t address, std::uint64_t cycle) = nullptr;
    std::uint16_t (*readWord)(void* context, std::uint32_t address, std::uint64_t cycle) = nullptr;
    void (*writeByte)(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle) = nullptr;
    void (*writeWord)(void* context, std::uint32_t address, std::uint16_t value, std::uint64_t cycle) = nullptr;
};

class Bus68 {
public:
    static constexpr std::uint32_t addressMask = 0xFFFFFF;  // 24 address lines
    static constexpr std::uint32_t maxRamSize = 0x1000000;  // the whole address space
    static constexpr int maxDevices = 16;

    // RAM occupies [0, size). The bus does not own the memory; it must stay valid
    // while the bus uses it. An odd size is rounded down, a size beyond the
    // address space is cut to it. Null or 0 detaches RAM.
    void attachRam(std::uint8_t* memory, std::uint32_t size);
    std::uint8_t* ram() const { return ram_; }
    std::uint32_t ramSize() const { return ramSize_; }

    // Plug a device in at [first, last] (24-bit addresses, inclusive). Refused
    // (false) when the range is empty, reaches beyond 24 bits, overlaps RAM or
    // another device, or the table is full, or its memory is odd in size,
    // larger than the range or missing.
    bool mapDevice(std::uint32_t first, std::uint32_t last, const BusDevice68& device);
    void unmapDevices();

    // What a read of an unmapped address returns (a byte read takes the half at
    // its address). 0 by default.
    void setUnmappedValue(std::uint16_t value) { unmappedValue_ = value; }
    std::uint16_t unmappedValue() const { return unmappedValue_; }

    // Byte and word accesses at any 24-bit address, RAM included. The processor
    // uses these only outside RAM; the machine layer may use them for anything.
    // Word accesses ignore bit 0 of the address.
    std::uint8_t readByte(std::uint32_t address, std::uint64_t cycle);
    std::uint16_t readWord(std::uint32_t address, std::uint64_t cycle);
    void writeByte(std::uint32_t address, std::uint8_t value, std::uint64_t cycle);
    void writeWord(std::uint32_t address, std::uint16_t value, std::uint64_t cycle);

    // A read-modify-write of a byte (S 1) or a word (S 2; bit 0 of its
    // address ignored), a device found once for both accesses: the read at
    // `readCycle`, then what `modify` makes of the value read written at
    // `writeCycle`, each access as readByte/readWord and writeByte/writeWord
    // make it.
    template <int S, typename Modify>
    void modify(std::uint32_t address, std::uint64_t readCycle, std::uint64_t writeCycle, Modify modify)
    {
        static_assert(S == 1 || S == 2);
        address &= S == 1 ? addressMask : addressMask & ~1u;
        if (address < ramSize_) {
            if constexpr (S == 1)
                writeByte(address, std::uint8_t(modify(readByte(address, readCycle))), writeCycle);
            else
                writeWord(address, std::uint16_t(modify(readWord(address, readCycle))), writeCycle);
            return;
        }
        const Mapping* m = find(address);
        if constexpr (S == 1)
            writeByteOf(m, address, std::uint8_t(modify(readByteOf(m, address, readCycle))), writeCycle);
        else
            writeWordOf(m, address, std::uint16_t(modify(readWordOf(m, address, readCycle))), writeCycle);
    }

    // The host bytes of `bytes` bytes of ROM from `address` (24-bit), when a
    // device's memory holds them all: the pointer to the device's first byte,
    // whose 68000 address is `first`. Null otherwise.
    // (Code runs on in one ROM: the ROM found last is asked first.)
    const std::uint8_t* romAt(std::uint32_t address, std::uint32_t bytes, std::uint32_t& first) const
    {
        address &= addressMask;
        const Mapping* m = lastRom_ < 0 ? nullptr : &devices_[lastRom_];
        if (m == nullptr || address - m->first >= m->device.memorySize) [[unlikely]] {
            m = findRom(address);
            if (m == nullptr)
                return nullptr;
        }
        const std::uint32_t offset = address - m->first;
        if (offset > m->device.memorySize || bytes > m->device.memorySize - offset)
            return nullptr;
        first = m->first;
        return m->device.memory;
    }

private:
    struct Mapping {
        std::uint32_t first, last;
        BusDevice68 device;
    };

    // Where the devices are, so that an access finds its device in two table
    // reads whatever the number of devices: a 64 KiB bank is empty, touched by
    // one device, or split into 256-byte pages, each of them empty, touched by
    // one device or by several (searched). An entry names a device as its
    // index + 1; the device's own range is still compared, since it may cover
    // part of its bank or page only.
    static constexpr int bankShift = 16, pageShift = 8;
    static constexpr int bankCount = 1 << (24 - bankShift), pagesPerBank = 1 << (bankShift - pageShift);
    static constexpr std::uint8_t splitBank = 0x80;  // | the bank's page table
    static constexpr std::uint8_t severalDevices = 0xFF;
    static_assert(maxDevices < splitBank && maxDevices < severalDevices);

    [[gnu::always_inline]] const Mapping* find(std::uint32_t address) const
    {
        std::uint8_t entry = banks_[address >> bankShift];
        if (entry & splitBank)
            entry = pages_[entry & ~splitBank][(address >> pageShift) & (pagesPerBank - 1)];
        if (entry == 0)
            return nullptr;
        if (entry == severalDevices)
            return search(address);
        const Mapping& m = devices_[entry - 1];
        return address >= m.first && address <= m.last ? &m : nullptr;
    }
    const Mapping* search(std::uint32_t address) const;
    const Mapping* findRom(std::uint32_t address) const;  // a device with bytes there, remembered; null: none
    // Accesses outside RAM once the device is found (null: none there);
    // small, and inlined where they are used.
    [[gnu::always_inline]] std::uint8_t readByteOf(const Mapping* m, std::uint32_t address, std::uint64_t cycle) const;
    [[gnu::always_inline]] std::uint16_t readWordOf(const Mapping* m, std::uint32_t address, std::uint64_t cycle) const;
    [[gnu::always_inline]] void writeByteOf(const Mapping* m, std::uint32_t address, std::uint8_t value,
                                            std::uint64_t cycle) const;
    [[gnu::always_inline]] void writeWordOf(const Mapping* m, std::uint32_t address, std::uint16_t value,
                                            std::uint64_t cycle) const;
    void index(int device);

    std::uint8_t* ram_ = nullptr;
    std::uint32_t ramSize_ = 0;
    std::uint16_t unmappedValue_ = 0;
    int deviceCount_ = 0;
    int splitCount_ = 0;
    mutable int lastRom_ = -1;  // the device romAt found last, -1: none
    Mapping devices_[maxDevices] = {};
    std::uint8_t banks_[bankCount] = {};
    std::uint8_t pages_[maxDevices][pagesPerBank] = {};  // a bank takes one when a second device touches it
};

inline std::uint8_t Bus68::readByteOf(const Mapping* m, std::uint32_t address, std::uint64_t cycle) const
{
    if (m != nullptr) {
        const BusDevice68& d = m->device;
        if (address - m->first < d.memorySize)
            return d.memory[address - m->first];
        if (d.readByte)
            return d.readByte(d.context, address, cycle);
        if (d.readWord) {
            std::uint16_t word = d.readWord(d.context, address & ~1u, cycle);
            return (address & 1) ? std::uint8_t(word) : std::uint8_t(word >> 8);
        }
    }
    return (address & 1) ? std::uint8_t(unmappedValue_) : std::uint8_t(unmappedValue_ >> 8);
}

inline std::uint16_t Bus68::readWordOf(const Mapping* m, std::uint32_t address, std::uint64_t cycle) const
{
    if (m != nullptr) {
        const BusDevice68& d = m->device;
        if (address - m->first < d.memorySize)
            return std::uint16_t(d.memory[address - m->first] << 8 | d.memory[address - m->first + 1]);
        if (d.readWord)
            return d.readWord(d.context, address, cycle);
        if (d.readByte) {
            std::uint8_t high = d.readByte(d.context, address, cycle);
            std::uint8_t low = d.readByte(d.context, address + 1, cycle);
            return std::uint16_t(high << 8 | low);
        }
    }
    return unmappedValue_;
}

inline void Bus68::writeByteOf(const Mapping* m, std::uint32_t address, std::uint8_t value, std::uint64_t cycle) const
{
    if (m == nullptr)
        return;
    const BusDevice68& d = m->device;
    if (d.writeByte)
        d.writeByte(d.context, address, value, cycle);
    else if (d.writeWord)
        d.writeWord(d.context, address & ~1u, std::uint16_t(value << 8 | value), cycle);
}

inline void Bus68::writeWordOf(const Mapping* m, std::uint32_t address, std::uint16_t value, std::uint64_t cycle) const
{
    if (m == nullptr)
        return;
    const BusDevice68& d = m->device;
    if (d.writeWord) {
        d.writeWord(d.context, address, value, cycle);
    } else if (d.writeByte) {
        d.writeByte(d.context, address, std::uint8_t(value >> 8), cycle);
        d.writeByte(d.context, address + 1, std::uint8_t(value), cycle);
    }
}

}  // namespace sc68
