// The bus seen from a device: the processor's accesses outside RAM, with their
// sizes, values and cycle stamps; unmapped addresses; mapping rules.
#include <array>
#include <vector>

#include "sc68/cpu/m68k_fixture.h"

using sc68::BusDevice68;
using sc68::M68k;

namespace {

struct Access {
    char kind;  // 'r' or 'w'
    std::uint32_t address;
    std::uint16_t value;
    std::uint64_t cycle;
    bool operator==(const Access& o) const { return kind == o.kind && address == o.address && value == o.value; }
};

// A word-only device, as Paula's registers are, that logs what it sees.
struct LoggingDevice {
    std::vector<Access> log;
    std::uint16_t readValue = 0xBEEF;

    BusDevice68 handlers()
    {
        BusDevice68 d;
        d.context = this;
        d.readWord = [](void* c, std::uint32_t a, std::uint64_t cycle) {
            auto* self = static_cast<LoggingDevice*>(c);
            self->log.push_back({'r', a, self->readValue, cycle});
            return self->readValue;
        };
        d.writeWord = [](void* c, std::uint32_t a, std::uint16_t v, std::uint64_t cycle) {
            static_cast<LoggingDevice*>(c)->log.push_back({'w', a, v, cycle});
        };
        return d;
    }
};

class Bus68Test : public M68kFixture {};

TEST_F(Bus68Test, DeviceSeesTheProcessorsAccessesInOrder)
{
    LoggingDevice paula;
    ASSERT_TRUE(cpu.bus().mapDevice(0xDFF000, 0xDFF1FF, paula.handlers()));
    code(codeAddress, {
                          0x33FC, 0x1234, 0x00DF, 0xF0A8,          // MOVE.W #$1234,$DFF0A8
                          0x13FC, 0x0056, 0x00DF, 0xF0A9,          // MOVE.B #$56,$DFF0A9
                          0x23FC, 0x89AB, 0xCDEF, 0x00DF, 0xF0A0,  // MOVE.L #$89ABCDEF,$DFF0A0
                          0x3039, 0xFFDF, 0xF002,                  // MOVE.W $FFDFF002,D0 (24 address lines)
                      });
    start();
    const std::uint64_t begin = cpu.cycles();
    cpu.run(M68k::noLimit, 4);

    const std::vector<Access> expected = {
        {'w', 0xDFF0A8, 0x1234, 0},
        {'w', 0xDFF0A8, 0x5656, 0},  // a byte write reaches a word-only
                                     // device on both halves
        {'w', 0xDFF0A0, 0x89AB, 0},
        {'w', 0xDFF0A2, 0xCDEF, 0},
        {'r', 0xDFF002, 0xBEEF, 0},
    };
    EXPECT_EQ(paula.log, expected);
    EXPECT_EQ(cpu.d(0) & 0xFFFF, 0xBEEFu);
    // Stamps: each access at the cycle its bus cycle starts.
    ASSERT_EQ(paula.log.size(), 5u);
    EXPECT_EQ(paula.log[0].cycle, begin + 12);  // after the immediate and the address
    EXPECT_EQ(paula.log[1].cycle, begin + 20 + 12);
    EXPECT_EQ(paula.log[2].cycle, begin + 40 + 16);
    EXPECT_EQ(paula.log[3].cycle, paula.log[2].cycle + 4);
    EXPECT_EQ(paula.log[4].cycle, begin + 40 + 28 + 8);
    EXPECT_EQ(cpu.cycles(), begin + 20 + 20 + 28 + 16);
}

TEST_F(Bus68Test, RamAccessesNeverReachDevices)
{
    LoggingDevice device;
    ASSERT_TRUE(cpu.bus().mapDevice(0xFF8800, 0xFF88FF, device.handlers()));
    code(codeAddress, {0x33FC, 0x1234, 0x0000, 0x4000,  // MOVE.W #$1234,$4000
                       0x3039, 0x0000, 0x4000});        // MOVE.W $4000,D0
    start();
    cpu.run(M68k::noLimit, 2);
    EXPECT_TRUE(device.log.empty());
    EXPECT_EQ(peek16(0x4000), 0x1234);
    EXPECT_EQ(cpu.d(0), 0x1234u);
}

TEST_F(Bus68Test, UnmappedAddressesReadTheDefinedValueAndIgnoreWrites)
{
    cpu.bus().setUnmappedValue(0xFFFF);
    code(codeAddress, {0x33FC, 0x1234, 0x00F0, 0x0000,  // MOVE.W #$1234,$F00000
                       0x2039, 0x00F0, 0x0000,          // MOVE.L $F00000,D0
                       0x1239, 0x00F0, 0x0001});        // MOVE.B $F00001,D1
    start();
    cpu.run(M68k::noLimit, 3);
    EXPECT_EQ(cpu.d(0), 0xFFFFFFFFu);
    EXPECT_EQ(cpu.d(1) & 0xFF, 0xFFu);
}

TEST_F(Bus68Test, LongAccessAcrossTheEndOfRamSplitsIntoWords)
{
    LoggingDevice device;
    ASSERT_TRUE(cpu.bus().mapDevice(ramSize, ramSize + 0xFF, device.handlers()));
    poke16(ramSize - 2, 0x1357);
    code(codeAddress, {0x2039, 0x0000, std::uint16_t(ramSize - 2)});  // MOVE.L $FFFE,D0
    start();
    cpu.run(M68k::noLimit, 1);
    EXPECT_EQ(cpu.d(0), 0x1357BEEFu);
    ASSERT_EQ(device.log.size(), 1u);
    EXPECT_EQ(device.log[0].address, ramSize);
}

TEST_F(Bus68Test, MappingRefusesOverlapsAndAddressesBeyond24Bits)
{
    LoggingDevice a, b;
    EXPECT_FALSE(cpu.bus().mapDevice(ramSize - 2, ramSize + 16, a.handlers()));  // RAM
    EXPECT_TRUE(cpu.bus().mapDevice(0xDFF000, 0xDFF1FF, a.handlers()));
    EXPECT_FALSE(cpu.bus().mapDevice(0xDFF1FE, 0xDFF2FF, b.handlers()));   // device
    EXPECT_FALSE(cpu.bus().mapDevice(0xFFFF00, 0x1000000, b.handlers()));  // 25 bits
    EXPECT_FALSE(cpu.bus().mapDevice(0xE00010, 0xE00000, b.handlers()));   // empty
    EXPECT_TRUE(cpu.bus().mapDevice(0xDFF200, 0xDFF2FF, b.handlers()));
}

// A ROM that gives its bytes runs code and answers reads exactly as the same
// bytes read through its handler do, and past them the handler answers.
TEST_F(Bus68Test, RomBytesAnswerAsTheirHandlerWould)
{
    static constexpr std::uint32_t romFirst = 0xFC0000;
    static constexpr std::uint8_t rom[] = {
        0x20, 0x3C, 0x12, 0x34, 0x56, 0x78,  // MOVE.L #$12345678,D0
        0x06, 0x40, 0x00, 0x01,              // ADDI.W #1,D0
        0x32, 0x39, 0x00, 0xFC, 0x00, 0x00,  // MOVE.W $FC0000,D1: the ROM's bytes
        0x34, 0x39, 0x00, 0xFC, 0x00, 0x1A,  // MOVE.W $FC001A,D2: past them, the handler
        0x4E, 0x71,                          // NOP
        0x36, 0x3C,                          // MOVE.W #imm,D3: its word past them
    };
    // The handler: the ROM's bytes, then $BEEF.
    const auto readRom = [](void*, std::uint32_t a, std::uint64_t) -> std::uint16_t {
        const std::uint32_t offset = a - romFirst;
        return offset < sizeof rom ? std::uint16_t(rom[offset] << 8 | rom[offset + 1]) : 0xBEEF;
    };
    struct Run {
        std::array<std::uint32_t, 4> d;
        std::uint32_t pc;
        std::uint64_t cycles;
    };
    const auto run = [&](bool withBytes) {
        BusDevice68 device;
        device.readWord = readRom;
        if (withBytes) {
            device.memory = rom;
            device.memorySize = sizeof rom;
        }
        cpu.bus().unmapDevices();
        EXPECT_TRUE(cpu.bus().mapDevice(romFirst, romFirst + 0xFF, device));
        start(romFirst);
        const std::uint64_t begin = cpu.cycles();
        cpu.run(M68k::noLimit, 6);
        return Run{{cpu.d(0), cpu.d(1), cpu.d(2), cpu.d(3)}, cpu.pc(), cpu.cycles() - begin};
    };
    const Run throughHandler = run(false), fromBytes = run(true);
    EXPECT_EQ(fromBytes.d, (std::array<std::uint32_t, 4>{0x12345679, 0x203C, 0xBEEF, 0xBEEF}));
    EXPECT_EQ(fromBytes.d, throughHandler.d);
    EXPECT_EQ(fromBytes.pc, throughHandler.pc);
    EXPECT_EQ(fromBytes.cycles, throughHandler.cycles);

    std::uint32_t first = 0;
    EXPECT_EQ(cpu.bus().romAt(romFirst + 0x10, 10, first), rom);  // the MOVE at $10 lies within
    EXPECT_EQ(first, romFirst);
    EXPECT_EQ(cpu.bus().romAt(romFirst + 0x18, 10, first), nullptr);  // its words do not
    EXPECT_EQ(cpu.bus().romAt(0xDFF000, 2, first), nullptr);          // unmapped
}

// romAt asks the ROM it found last first: whichever ROM or device is asked
// next, the answer is that address's own, also after the devices change.
TEST_F(Bus68Test, RomAtAnswersForTheAddressAskedWhateverCameBefore)
{
    static constexpr std::uint8_t romA[16] = {}, romB[32] = {};
    const auto rom = [](const std::uint8_t* bytes, std::uint32_t size) {
        BusDevice68 d;
        d.memory = bytes;
        d.memorySize = size;
        return d;
    };
    LoggingDevice plain;
    ASSERT_TRUE(cpu.bus().mapDevice(0xFC0000, 0xFC00FF, rom(romA, sizeof romA)));
    ASSERT_TRUE(cpu.bus().mapDevice(0xFC0100, 0xFC01FF, rom(romB, sizeof romB)));
    ASSERT_TRUE(cpu.bus().mapDevice(0xFC0200, 0xFC02FF, plain.handlers()));
    struct Ask {
        std::uint32_t address, bytes;
        const std::uint8_t* rom;  // null: none
        std::uint32_t first;
    };
    const Ask asks[] = {
        {0xFC0000, 10, romA, 0xFC0000}, {0xFC0006, 10, romA, 0xFC0000}, {0xFC0008, 10, nullptr, 0},
        {0xFC0010, 2, nullptr, 0},      {0xFC0100, 10, romB, 0xFC0100}, {0xFC0116, 10, romB, 0xFC0100},
        {0xFC0004, 10, romA, 0xFC0000}, {0xFC0200, 2, nullptr, 0},      {0xFC0118, 10, nullptr, 0},
        {0xFC0004, 12, romA, 0xFC0000}, {0xFF0000, 2, nullptr, 0},      {0xFC000E, 2, romA, 0xFC0000},
    };
    for (const Ask& ask : asks) {
        std::uint32_t first = 0;
        EXPECT_EQ(cpu.bus().romAt(ask.address, ask.bytes, first), ask.rom) << std::hex << ask.address;
        if (ask.rom) {
            EXPECT_EQ(first, ask.first) << std::hex << ask.address;
        }
    }
    // Other devices, or none, where the ROM asked last was: it is not.
    std::uint32_t first = 0;
    ASSERT_EQ(cpu.bus().romAt(0xFC0104, 2, first), romB);
    cpu.bus().unmapDevices();
    ASSERT_TRUE(cpu.bus().mapDevice(0xFC0000, 0xFC00FF, plain.handlers()));
    EXPECT_EQ(cpu.bus().romAt(0xFC0104, 2, first), nullptr);
    ASSERT_TRUE(cpu.bus().mapDevice(0xFC0100, 0xFC01FF, rom(romA, sizeof romA)));
    EXPECT_EQ(cpu.bus().romAt(0xFC0004, 2, first), nullptr);
    EXPECT_EQ(cpu.bus().romAt(0xFC0104, 2, first), romA);
    EXPECT_EQ(first, 0xFC0100u);
}

TEST_F(Bus68Test, MappingRefusesRomBytesThatDoNotFit)
{
    static constexpr std::uint8_t bytes[4] = {};
    struct Case {
        const std::uint8_t* memory;
        std::uint32_t size;
        bool mapped;
    };
    const Case cases[] = {
        {bytes, 4, true},     // fills the range
        {bytes, 2, true},     // the rest through the handlers
        {bytes, 3, false},    // odd
        {bytes, 6, false},    // beyond the range
        {nullptr, 2, false},  // missing
        {nullptr, 0, true},   // none
    };
    for (const Case& c : cases) {
        cpu.bus().unmapDevices();
        BusDevice68 device;
        device.memory = c.memory;
        device.memorySize = c.size;
        EXPECT_EQ(cpu.bus().mapDevice(0xFC0000, 0xFC0003, device), c.mapped) << c.size;
    }
}

}  // namespace

// The bus finds a device through its tables of banks and pages; whatever the
// layout (devices sharing a bank, a page, spanning banks, gaps between them),
// every address reaches the device whose range holds it, as a search of the
// ranges would, and nothing else.
TEST_F(Bus68Test, EveryAddressReachesTheDeviceWhoseRangeHoldsIt)
{
    struct Range {
        std::uint32_t first, last;
    };
    const std::vector<Range> ranges = {
        {0xFF8000, 0xFF8060},                        // video: part of a page ...
        {0xFF8061, 0xFF80FF},                        // ... the rest of it
        {0xFF8800, 0xFF88FF},                        // a whole page of the same bank
        {0xFFFA00, 0xFFFA3F},                        // part of a page, gaps around it
        {0xFFFC00, 0xFFFC07}, {0xFC0000, 0xFD0123},  // two banks and a bit of a third ...
        {0xFD0124, 0xFD0125},                        // ... which it shares with another
        {0xBFE001, 0xBFE001},                        // one byte
        {0xF00000, 0xF0001F},
    };
    // Each device answers its own index + 1.
    const auto read = [](void* context, std::uint32_t, std::uint64_t) {
        return std::uint8_t(reinterpret_cast<std::uintptr_t>(context));
    };
    // In two orders: the tables must not depend on which device came first.
    for (bool reversed : {false, true}) {
        cpu.bus().unmapDevices();
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const std::size_t n = reversed ? ranges.size() - 1 - i : i;
            BusDevice68 device;
            device.context = reinterpret_cast<void*>(std::uintptr_t(n + 1));
            device.readByte = read;
            ASSERT_TRUE(cpu.bus().mapDevice(ranges[n].first, ranges[n].last, device));
        }
        cpu.bus().setUnmappedValue(0);
        std::vector<std::uint32_t> probes;
        for (const Range& r : ranges)
            for (std::uint32_t a : {r.first - 1, r.first, r.first + 1, (r.first + r.last) / 2, r.last - 1, r.last,
                                    r.last + 1, r.first & ~0xFFu, r.last | 0xFF, r.first & ~0xFFFFu, r.last | 0xFFFF})
                probes.push_back(a & 0xFFFFFF);
        for (std::uint32_t a : probes) {
            std::uint8_t expected = 0;
            for (std::size_t n = 0; n < ranges.size(); ++n)
                if (a >= ranges[n].first && a <= ranges[n].last && a >= ramSize)
                    expected = std::uint8_t(n + 1);
            EXPECT_EQ(cpu.bus().readByte(a, 0), expected) << std::hex << a << (reversed ? " reversed" : "");
        }
    }
}

// A read-modify-write instruction on a device's register (the device found
// once for both accesses) does what it does in RAM: the same value, flags,
// registers and cycles, with one read and then one write, 8 cycles apart, the
// write the instruction's last access.
TEST_F(Bus68Test, ReadModifyWriteOnADeviceDoesWhatItDoesInRam)
{
    static constexpr std::uint32_t deviceFirst = 0xFF8000, ramFirst = 0x3000;
    struct Case {
        const char* name;
        std::vector<std::uint16_t> code;
        int size;                      // of the operand, bytes
        std::uint32_t registerOffset;  // A0 from the area's first address
        std::uint32_t operandOffset;
    };
    const Case cases[] = {
        {"BCLR #5,(A0)", {0x08D0, 0x0005}, 1, 0, 0},
        {"BSET D1,(A0)", {0x03D0}, 1, 0, 0},
        {"BCHG #3,(A0)+", {0x0858, 0x0003}, 1, 0, 0},
        {"NOT.W (A0)", {0x4650}, 2, 0, 0},
        {"NEG.B -(A0)", {0x4420}, 1, 1, 0},
        {"ADDQ.W #3,(A0)", {0x5650}, 2, 0, 0},
        {"EORI.B #$0F,(A0)", {0x0A10, 0x000F}, 1, 0, 0},
        {"ANDI.W #$F0F0,4(A0)", {0x0268, 0xF0F0, 0x0004}, 2, 0, 4},
        {"ASL.W (A0)", {0xE1D0}, 2, 0, 0},
        {"MOVE SR,(A0)", {0x40D0}, 2, 0, 0},
    };

    struct Memory {
        std::array<std::uint8_t, 16> bytes{};
        std::vector<Access> log;
    } device;
    BusDevice68 handlers;
    handlers.context = &device;
    handlers.readByte = [](void* c, std::uint32_t a, std::uint64_t cycle) {
        auto* m = static_cast<Memory*>(c);
        m->log.push_back({'r', a, m->bytes[a - deviceFirst], cycle});
        return m->bytes[a - deviceFirst];
    };
    handlers.writeByte = [](void* c, std::uint32_t a, std::uint8_t v, std::uint64_t cycle) {
        auto* m = static_cast<Memory*>(c);
        m->log.push_back({'w', a, v, cycle});
        m->bytes[a - deviceFirst] = v;
    };
    handlers.readWord = [](void* c, std::uint32_t a, std::uint64_t cycle) {
        auto* m = static_cast<Memory*>(c);
        const auto v = std::uint16_t(m->bytes[a - deviceFirst] << 8 | m->bytes[a - deviceFirst + 1]);
        m->log.push_back({'r', a, v, cycle});
        return v;
    };
    handlers.writeWord = [](void* c, std::uint32_t a, std::uint16_t v, std::uint64_t cycle) {
        auto* m = static_cast<Memory*>(c);
        m->log.push_back({'w', a, v, cycle});
        m->bytes[a - deviceFirst] = std::uint8_t(v >> 8);
        m->bytes[a - deviceFirst + 1] = std::uint8_t(v);
    };
    ASSERT_TRUE(cpu.bus().mapDevice(deviceFirst, deviceFirst + device.bytes.size() - 1, handlers));

    struct Outcome {
        std::uint32_t value, a0;
        std::uint16_t sr;
        std::uint64_t cycles;
        bool operator==(const Outcome&) const = default;
    };
    std::vector<Access> accesses;  // the instruction's, on the device
    for (const Case& c : cases) {
        const auto run = [&](std::uint32_t first) {
            const std::uint32_t operand = first + c.operandOffset;
            for (std::uint32_t i = 0; i < 2; ++i)
                cpu.bus().writeByte(operand + i, std::uint8_t(0xA5 ^ (i * 0xFF)), 0);
            device.log.clear();
            code(codeAddress, {});
            std::uint32_t at = codeAddress;
            for (std::uint16_t w : c.code) {
                poke16(at, w);
                at += 2;
            }
            start(codeAddress, 0x2704);
            cpu.setD(1, 2);
            cpu.setA(0, first + c.registerOffset);
            const std::uint64_t begin = cpu.cycles();
            cpu.run(M68k::noLimit, 1);
            accesses = device.log;
            const std::uint32_t value = c.size == 1 ? cpu.bus().readByte(operand, 0) : cpu.bus().readWord(operand, 0);
            return Outcome{value, cpu.a(0) - first, cpu.sr(), cpu.cycles() - begin};
        };
        const Outcome inRam = run(ramFirst);
        const Outcome onDevice = run(deviceFirst);
        EXPECT_EQ(onDevice, inRam) << c.name;
        ASSERT_EQ(accesses.size(), 2u) << c.name;
        EXPECT_EQ(accesses[0].kind, 'r') << c.name;
        EXPECT_EQ(accesses[1].kind, 'w') << c.name;
        EXPECT_EQ(accesses[1].address, accesses[0].address) << c.name;
        EXPECT_EQ(accesses[1].cycle, accesses[0].cycle + 8) << c.name;
        EXPECT_EQ(cpu.cycles(), accesses[1].cycle + 4) << c.name;  // the write comes last
    }
}
