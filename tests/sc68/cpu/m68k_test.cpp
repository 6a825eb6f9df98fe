// The 68000 beyond single instructions: interrupts and STOP, trace, budgets,
// subroutine calls, RESET and the halted state.
#include <array>

#include "sc68/cpu/m68k_fixture.h"

using sc68::M68k;
using sc68::M68kExit;

namespace {

constexpr std::uint32_t handler = 0x2000;

class M68kTest : public M68kFixture {};

TEST_F(M68kTest, InterruptAboveTheMaskStacksPcAndSrAndRaisesTheMask)
{
    code(codeAddress, {op::nop, op::nop});
    code(handler, {op::nop});
    vector(24 + 4, handler);
    start(codeAddress, 0x2300);
    cpu.setInterruptLevel(4);

    const auto run = cpu.run(M68k::noLimit, 1);  // the interrupt, then one instruction
    EXPECT_EQ(run.instructions, 1u);
    EXPECT_EQ(run.cycles, 44u + 4u);
    EXPECT_EQ(cpu.pc(), handler + 2);
    EXPECT_EQ(cpu.sr(), 0x2400);
    EXPECT_EQ(cpu.ssp(), stackTop - 6);
    EXPECT_EQ(peek16(stackTop - 6), 0x2300);       // SR before
    EXPECT_EQ(peek32(stackTop - 4), codeAddress);  // where it was interrupted
}

TEST_F(M68kTest, InterruptAtOrBelowTheMaskWaitsUntilTheMaskDrops)
{
    code(codeAddress, {op::nop, op::moveToSr, 0x2000, op::nop});
    code(handler, {op::nop});
    vector(24 + 5, handler);
    start(codeAddress, 0x2500);
    cpu.setInterruptLevel(5);

    cpu.run(M68k::noLimit, 2);  // NOP, MOVE #$2000,SR
    EXPECT_EQ(cpu.pc(), codeAddress + 6);
    cpu.run(M68k::noLimit, 1);  // taken before the next instruction
    EXPECT_EQ(cpu.pc(), handler + 2);
    EXPECT_EQ(peek32(stackTop - 4), codeAddress + 6);
}

TEST_F(M68kTest, LevelSevenIsTakenThroughMaskSevenOncePerRise)
{
    code(codeAddress, {op::nop, op::nop, op::nop, op::nop});
    code(handler, {op::rte});
    vector(24 + 7, handler);
    start(codeAddress, 0x2700);
    cpu.setInterruptLevel(7);

    cpu.run(M68k::noLimit, 2);  // interrupt, RTE, then a NOP
    EXPECT_EQ(cpu.pc(), codeAddress + 2);
    cpu.run(M68k::noLimit, 1);  // the level stays at 7: no second interrupt
    EXPECT_EQ(cpu.pc(), codeAddress + 4);

    cpu.setInterruptLevel(0);
    cpu.setInterruptLevel(7);  // a new rise
    cpu.run(M68k::noLimit, 1);
    EXPECT_EQ(cpu.pc(), codeAddress + 4);  // RTE came straight back
    EXPECT_EQ(cpu.ssp(), stackTop);
}

TEST_F(M68kTest, AcknowledgeHookSuppliesTheVector)
{
    // The Atari's MFP answers level 6 with its own vectors, here 0x4D (timer A).
    code(codeAddress, {op::nop});
    code(handler, {op::nop});
    vector(0x4D, handler);
    vector(24 + 6, 0x3000);
    int acknowledged = -1;
    cpu.setAcknowledgeHook(
        [](void* context, int level) {
            *static_cast<int*>(context) = level;
            return 0x4D;
        },
        &acknowledged);
    start(codeAddress, 0x2000);
    cpu.setInterruptLevel(6);
    cpu.run(M68k::noLimit, 1);
    EXPECT_EQ(acknowledged, 6);
    EXPECT_EQ(cpu.pc(), handler + 2);
}

TEST_F(M68kTest, StopWaitsForAnInterruptWhileTimePasses)
{
    code(codeAddress, {op::stop, 0x2000, op::moveq42d0, op::braSelf});
    code(handler, {op::rte});
    vector(24 + 2, handler);
    start();

    auto run = cpu.run(1000);
    EXPECT_EQ(run.exit, M68kExit::stopped);  // returns when it stops
    EXPECT_EQ(run.cycles, 4u);
    EXPECT_TRUE(cpu.stopped());
    EXPECT_EQ(cpu.sr(), 0x2000);

    run = cpu.run(1000);  // nothing wakes it: the budget's time passes
    EXPECT_EQ(run.exit, M68kExit::stopped);
    EXPECT_EQ(run.cycles, 1000u);
    EXPECT_EQ(run.instructions, 0u);

    // The device drops its request when the processor acknowledges it.
    cpu.setAcknowledgeHook(
        [](void* context, int) {
            static_cast<M68k*>(context)->setInterruptLevel(0);
            return -1;
        },
        &cpu);
    cpu.setInterruptLevel(2);
    run = cpu.run(1000);
    EXPECT_EQ(run.exit, M68kExit::budget);
    EXPECT_FALSE(cpu.stopped());
    EXPECT_EQ(cpu.d(0), 42u);  // execution went on after the STOP
}

// After an interrupt's entry the handler's instructions follow in the same
// run, unless the entry used up the budget, or a higher level rose during its
// acknowledge: that one is taken first.
TEST_F(M68kTest, WhatFollowsAnInterruptsEntry)
{
    constexpr std::uint32_t highHandler = 0x2400;
    struct Case {
        const char* name;
        std::uint64_t cycleBudget;
        int levelDuringAcknowledge;  // 0: the device drops its request
        std::uint32_t pc;
        std::uint64_t cycles, instructions;
        std::uint32_t ssp;
    };
    const Case cases[] = {
        {"the handler's first instruction", 45, 0, handler + 2, 44 + 4, 1, stackTop - 6},
        {"the budget ends with the entry", 44, 0, handler, 44, 0, stackTop - 6},
        {"a higher level first", 89, 7, highHandler + 2, 44 + 44 + 4, 1, stackTop - 12},
    };
    for (const Case& c : cases) {
        code(codeAddress, {op::nop});
        code(handler, {op::nop});
        code(highHandler, {op::nop});
        vector(24 + 4, handler);
        vector(24 + 7, highHandler);
        start(codeAddress, 0x2000);
        static int raised;
        raised = c.levelDuringAcknowledge;
        cpu.setAcknowledgeHook(
            [](void* context, int) {
                static_cast<M68k*>(context)->setInterruptLevel(raised);
                raised = 0;
                return -1;
            },
            &cpu);
        cpu.setInterruptLevel(4);
        const auto run = cpu.run(c.cycleBudget);
        EXPECT_EQ(cpu.pc(), c.pc) << c.name;
        EXPECT_EQ(run.cycles, c.cycles) << c.name;
        EXPECT_EQ(run.instructions, c.instructions) << c.name;
        EXPECT_EQ(cpu.ssp(), c.ssp) << c.name;
        cpu.setInterruptLevel(0);
    }
}

// A processor waiting on STOP with nothing to wake it: what a run call gives
// for each budget (time passes only under a cycle budget it can count to).
TEST_F(M68kTest, WaitingOnStopByBudget)
{
    struct Case {
        std::uint64_t cycleBudget, instructionBudget;
        M68kExit exit;
        std::uint64_t cycles;
    };
    const Case cases[] = {
        {1000, M68k::noLimit, M68kExit::stopped, 1000},
        {1, M68k::noLimit, M68kExit::stopped, 1},
        {0, M68k::noLimit, M68kExit::budget, 0},
        {1000, 0, M68kExit::budget, 0},
        {M68k::noLimit, M68k::noLimit, M68kExit::stopped, 0},
        {M68k::noLimit - 1, M68k::noLimit, M68kExit::stopped, 0},  // past the counter's end: no time passes
    };
    for (const Case& c : cases) {
        code(codeAddress, {op::stop, 0x2700});
        start();
        cpu.run(M68k::noLimit, 1);
        ASSERT_TRUE(cpu.stopped());
        const std::uint64_t begin = cpu.cycles();
        const auto run = cpu.run(c.cycleBudget, c.instructionBudget);
        EXPECT_EQ(run.exit, c.exit) << c.cycleBudget << " " << c.instructionBudget;
        EXPECT_EQ(run.cycles, c.cycles) << c.cycleBudget << " " << c.instructionBudget;
        EXPECT_EQ(cpu.cycles() - begin, c.cycles) << c.cycleBudget << " " << c.instructionBudget;
        EXPECT_EQ(run.instructions, 0u);
        EXPECT_TRUE(cpu.stopped());
    }
}

TEST_F(M68kTest, StopInUserModeIsAPrivilegeViolation)
{
    code(codeAddress, {op::stop, 0x2700});
    vector(8, handler);
    code(handler, {op::nop});
    start(codeAddress, 0x0000);
    cpu.run(M68k::noLimit, 1);
    EXPECT_FALSE(cpu.stopped());
    EXPECT_EQ(cpu.pc(), handler);
    EXPECT_EQ(peek32(stackTop - 4), codeAddress);  // the offending instruction
}

TEST_F(M68kTest, TraceTakesAnExceptionAfterEachInstruction)
{
    code(codeAddress, {op::nop, op::nop, op::nop});
    code(handler, {op::addqL1d7, op::rte});
    vector(9, handler);
    start(codeAddress, 0xA700);

    cpu.run(M68k::noLimit, 6);  // NOP, ADDQ, RTE, NOP, ADDQ, RTE
    EXPECT_EQ(cpu.d(7), 2u);
    EXPECT_EQ(cpu.pc(), codeAddress + 4);
    EXPECT_EQ(cpu.sr() & 0x8000, 0x8000);  // RTE put trace back on
}

TEST_F(M68kTest, CycleBudgetEndsAClosedLoop)
{
    code(codeAddress, {op::braSelf});
    start();
    auto run = cpu.run(10000);
    EXPECT_EQ(run.exit, M68kExit::budget);
    EXPECT_GE(run.cycles, 10000u);
    EXPECT_LT(run.cycles, 10000u + 10u);  // the last BRA overshoots by less than itself
    EXPECT_EQ(run.instructions, run.cycles / 10);

    run = cpu.run(M68k::noLimit, 7);
    EXPECT_EQ(run.exit, M68kExit::budget);
    EXPECT_EQ(run.instructions, 7u);
    EXPECT_EQ(run.cycles, 70u);
}

TEST_F(M68kTest, CyclesNeverGoBack)
{
    code(codeAddress, {op::braSelf});
    start();
    std::uint64_t last = cpu.cycles();
    for (int i = 0; i < 5; ++i) {
        cpu.run(123);
        EXPECT_GT(cpu.cycles(), last);
        last = cpu.cycles();
        cpu.reset();
        EXPECT_GT(cpu.cycles(), last);
        last = cpu.cycles();
        start();
    }
}

TEST_F(M68kTest, CallSubroutineComesBackAfterRts)
{
    code(0x3000, {op::moveq42d0, op::rts});
    start();
    const auto run = cpu.callSubroutine(0x3000, 1000);
    EXPECT_EQ(run.exit, M68kExit::returned);
    EXPECT_EQ(run.instructions, 2u);
    EXPECT_EQ(run.cycles, 4u + 16u);
    EXPECT_EQ(cpu.d(0), 42u);
    EXPECT_EQ(cpu.a(7), stackTop);
    EXPECT_EQ(cpu.pc(), M68k::returnAddress);
}

TEST_F(M68kTest, CallSubroutineEndsOnTheBudgetOrOnStop)
{
    code(0x3000, {op::braSelf});
    code(0x3100, {op::stop, 0x2700});
    start();
    EXPECT_EQ(cpu.callSubroutine(0x3000, 5000).exit, M68kExit::budget);
    start();
    EXPECT_EQ(cpu.callSubroutine(0x3100, 5000).exit, M68kExit::stopped);
    // The next call starts afresh.
    code(0x3200, {op::rts});
    EXPECT_EQ(cpu.callSubroutine(0x3200, 5000).exit, M68kExit::returned);
}

TEST_F(M68kTest, CallWaitingOnStopContinuesAfterTheInterrupt)
{
    code(0x3000, {op::stop, 0x2000, op::moveq42d0, op::rts});
    code(handler, {op::rte});
    vector(24 + 3, handler);
    cpu.setAcknowledgeHook(
        [](void* context, int) {
            static_cast<M68k*>(context)->setInterruptLevel(0);
            return -1;
        },
        &cpu);
    start();
    EXPECT_EQ(cpu.callSubroutine(0x3000, 5000).exit, M68kExit::stopped);
    cpu.setInterruptLevel(3);
    EXPECT_EQ(cpu.continueSubroutine(5000).exit, M68kExit::returned);
    EXPECT_EQ(cpu.d(0), 42u);
    EXPECT_EQ(cpu.a(7), stackTop);
}

TEST_F(M68kTest, ResetInstructionCallsTheHookAndNotTheProcessor)
{
    code(codeAddress, {op::reset, op::moveq42d0});
    int resets = 0;
    cpu.setResetHook([](void* context) { ++*static_cast<int*>(context); }, &resets);
    start();
    const auto run = cpu.run(M68k::noLimit, 2);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(run.cycles, 132u + 4u);
    EXPECT_EQ(cpu.d(0), 42u);
}

TEST_F(M68kTest, ResetLoadsStackAndPcFromTheVectors)
{
    poke32(0, 0x6000);
    poke32(4, codeAddress);
    code(codeAddress, {op::moveq42d0});
    start(0x4000, 0x0000);
    cpu.reset();
    EXPECT_EQ(cpu.a(7), 0x6000u);
    EXPECT_EQ(cpu.pc(), codeAddress);
    EXPECT_EQ(cpu.sr(), 0x2700);
}

TEST_F(M68kTest, AddressErrorWithAnOddStackHalts)
{
    code(codeAddress, {op::moveWA0d0, op::nop});
    vector(3, handler);
    sc68::M68kRegisters r{};
    r.a[0] = 0x4001;
    r.ssp = 0x7001;  // the group-0 frame cannot be stacked
    r.sr = 0x2700;
    r.pc = codeAddress;
    cpu.setRegisters(r);

    auto run = cpu.run(1000);
    EXPECT_EQ(run.exit, M68kExit::halted);
    EXPECT_TRUE(cpu.halted());
    run = cpu.run(1000);  // stays halted while time passes
    EXPECT_EQ(run.exit, M68kExit::halted);
    EXPECT_EQ(run.cycles, 1000u);

    poke32(0, stackTop);
    poke32(4, codeAddress + 2);
    cpu.reset();
    EXPECT_FALSE(cpu.halted());
    EXPECT_EQ(cpu.run(M68k::noLimit, 1).exit, M68kExit::budget);
}

TEST_F(M68kTest, OddStartingPcTakesAnAddressError)
{
    code(handler, {op::nop});
    vector(3, handler);
    start(codeAddress + 1);
    cpu.run(M68k::noLimit, 1);
    EXPECT_EQ(cpu.pc(), handler + 2);
    EXPECT_EQ(cpu.ssp(), stackTop - 14);
    EXPECT_EQ(peek32(stackTop - 12), codeAddress + 1);  // the access address
}

// An exception's frame (SR, then the return PC) reads the same, and costs the
// same cycles, whether it lies wholly in RAM (written and read back there
// directly), across RAM's end or wholly behind a device (through the bus); an
// interrupt from user mode stacks on the supervisor stack. RTE takes the
// frame back.
TEST_F(M68kTest, ExceptionFramesReadTheSameInRamAndBehindDevices)
{
    // Memory behind the bus from RAM's end on.
    static std::array<std::uint8_t, 0x100> beyond;
    beyond.fill(0);
    sc68::BusDevice68 device;
    device.readByte = [](void*, std::uint32_t a, std::uint64_t) { return beyond[a - ramSize]; };
    device.writeByte = [](void*, std::uint32_t a, std::uint8_t v, std::uint64_t) { beyond[a - ramSize] = v; };
    ASSERT_TRUE(cpu.bus().mapDevice(ramSize, ramSize + 0xFF, device));
    const auto frameWord = [&](std::uint32_t a) {
        return std::uint16_t(cpu.bus().readByte(a, 0) << 8 | cpu.bus().readByte(a + 1, 0));
    };

    struct Case {
        std::uint32_t stackTop;
        std::uint16_t sr;  // user mode: the frame goes on the supervisor stack
    };
    const Case cases[] = {
        {stackTop, 0x2000},    {stackTop, 0x0000},    {ramSize, 0x2000},
        {ramSize + 2, 0x2000}, {ramSize + 4, 0x0000}, {ramSize + 0x80, 0x2000},
    };
    for (const Case& c : cases) {
        code(codeAddress, {op::nop, op::nop});
        code(handler, {op::nop, op::rte});
        vector(24 + 4, handler);
        start(codeAddress + 2, c.sr);
        cpu.setSsp(c.stackTop);
        cpu.setInterruptLevel(4);
        const std::uint64_t begin = cpu.cycles();
        cpu.run(M68k::noLimit, 1);  // the interrupt, then the handler's NOP
        cpu.setInterruptLevel(0);
        const std::uint32_t frame = c.stackTop - 6;
        EXPECT_EQ(cpu.cycles() - begin, 44u + 4u) << std::hex << c.stackTop;
        EXPECT_EQ(cpu.ssp(), frame) << std::hex << c.stackTop;
        EXPECT_EQ(cpu.pc(), handler + 2) << std::hex << c.stackTop;
        EXPECT_EQ(frameWord(frame), c.sr) << std::hex << c.stackTop;
        EXPECT_EQ(frameWord(frame + 2), 0u) << std::hex << c.stackTop;
        EXPECT_EQ(frameWord(frame + 4), codeAddress + 2) << std::hex << c.stackTop;

        const std::uint64_t returning = cpu.cycles();
        cpu.run(M68k::noLimit, 1);  // RTE
        EXPECT_EQ(cpu.cycles() - returning, 20u) << std::hex << c.stackTop;
        EXPECT_EQ(cpu.pc(), codeAddress + 2) << std::hex << c.stackTop;
        EXPECT_EQ(cpu.sr(), c.sr) << std::hex << c.stackTop;
        EXPECT_EQ(cpu.ssp(), c.stackTop) << std::hex << c.stackTop;
    }
}

}  // namespace
