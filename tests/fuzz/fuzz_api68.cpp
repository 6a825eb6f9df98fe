// libFuzzer target: api68_ playing arbitrary 68000 code on the machines the
// library emulates. The input's first 12 bytes choose the machine, the
// music's load address, replay frequency, length and D0; the rest is its code
// and data. The music is started and rendered a little, in blocks and one
// frame a call, with a rewind and a stop request in between: nothing may
// crash, hang or write outside its buffers, and every status is -1 or a set
// of the known flags.
//
// Each input costs little emulated time, so that a minute's run explores
// tens of thousands of them: one instance plays them all (each track's start
// resets its machine), the library renders at its lowest rate, every routine
// call (init, play, exit) is cut off after callCycles, a pass lasts 2.5 ms at
// most (400 passes a second or more) and a track 4 passes, and about 3 ms are
// rendered. The code a pass leaves running goes on to the pass's end, so
// short passes bound what a runaway input costs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "api/instance68.h"
#include "api68.h"
#include "render_check.h"
#include "sc68/support/sc68_file.h"

namespace {

// The machines a music may ask for, by the hardware flags of its "TY" chunk;
// a byte of the input picks one.
constexpr std::uint32_t machines[] = {
    4,  // Amiga: Paula
    1,  // Atari ST: YM-2149, MFP 68901, TOS
    3,  // Atari STE: the ST with DMA sound and the LMC1992
};

constexpr unsigned samplingRate = 8000;         // the lowest the library takes
constexpr std::uint64_t callCycles = 4000;      // a routine call's work at most
constexpr std::uint32_t lowestFrequency = 400;  // replay passes a second: a pass lasts 2.5 ms at most
constexpr std::uint32_t frequencySpan = 700;    // up to 1099: frequencies above 1000 are refused
constexpr int blockFrames = 8;
constexpr int singleFrames = 3;

// Input bytes: load address (2), frequency (2), passes (1), D0 (4), machine (1), unused (2).
constexpr std::size_t headerSize = 12;

std::uint32_t read16(const std::uint8_t* at) { return std::uint32_t(at[0] << 8 | at[1]); }

// The SC68 file of one music built from the input.
std::vector<std::uint8_t> musicFile(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t frequency = lowestFrequency + read16(data + 2) % frequencySpan;
    return sc68test::Sc68Builder()
        .chunk("MU", {})
        .number("TY", machines[data[9] % std::size(machines)])
        .number("AT", read16(data) << 4)  // 0 .. 0xFFFF0 (0: the default)
        .number("FQ", frequency)
        .number("FR", 1 + data[4] % 4)  // passes
        .number("D0", std::uint32_t(data[5]) << 24 | std::uint32_t(data[6]) << 16 | read16(data + 7))
        .chunk("DA", data + headerSize, size - headerSize)
        .chunk("EF", {})
        .file();
}

// The library's memory. Its big blocks (the machine's RAM, 512 KiB to 4 MiB,
// and a disk's block) are kept for the next input rather than handed back:
// fresh pages for every input cost more than all the rest of a run. A block
// is kept in the class of its size rounded up to a power of two, and a class
// keeps two, so that a disk's odd sizes never push a machine's RAM out.
class Memory {
public:
    static void* allocate(unsigned int size) { return memory.take(size); }
    static void release(void* block) { memory.keep(block); }

private:
    static constexpr int smallestClass = 16;  // 64 KiB: smaller blocks come and go
    static constexpr int classes = 8;         // up to 8 MiB
    static constexpr int perClass = 2;
    struct Block {
        void* data;
        bool inUse;
    };

    static int classOf(std::size_t size)
    {
        int sizeClass = smallestClass;
        while ((std::size_t(1) << sizeClass) < size)
            ++sizeClass;
        return sizeClass - smallestClass;
    }

    void* take(std::size_t size)
    {
        const int sizeClass = classOf(size);
        if (size < (std::size_t(1) << smallestClass) || sizeClass >= classes)
            return std::malloc(size);
        for (Block& block : blocks_[sizeClass])
            if (!block.inUse) {
                if (!block.data)
                    block.data = std::malloc(std::size_t(1) << (sizeClass + smallestClass));
                block.inUse = true;
                return block.data;
            }
        return std::malloc(size);  // more big blocks of a class at once than kept: not kept
    }

    void keep(void* data)
    {
        for (auto& sizeClass : blocks_)
            for (Block& block : sizeClass)
                if (block.data == data && data) {
                    block.inUse = false;
                    return;
                }
        std::free(data);
    }

    static Memory memory;
    Block blocks_[classes][perClass] = {};
};
Memory Memory::memory;

// The instance every input plays on. Made once: an input starts from the
// machine its track's start resets (RAM cleared and loaded, every chip
// reset), not from a new instance, whose making costs more than the playing.
api68_t* keptInstance()
{
    static api68_t* instance = [] {
        api68_setup setup{};
        setup.alloc_handler = Memory::allocate;
        setup.free_handler = Memory::release;
        setup.sampling_rate = samplingRate;
        setup.user_path = "";  // no configuration file
        setup.shared_path = "";
        api68_t* made = api68_init(&setup);
        if (!made)
            __builtin_trap();
        made->machine.limitRoutineCycles(callCycles);
        return made;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < headerSize + 2)
        return 0;
    const std::vector<std::uint8_t> file = musicFile(data, size);

    api68_t* instance = keptInstance();
    if (api68_load_buffer(instance, file.data(), int(file.size())) == 0) {
        std::int16_t frames[2 * blockFrames];
        checkStatus(api68_render(instance, frames, blockFrames));  // the track starts
        checkStatus(api68_render(instance, frames, blockFrames));
        for (int i = 0; i < singleFrames; ++i)
            checkStatus(api68_render(instance, frames + 2 * i, 1));
        api68_request_stop(instance);
        checkStatus(api68_render(instance, frames, blockFrames));
        if (api68_unload(instance) != 0)
            __builtin_trap();
    }
    instance->errors.clear();
    return 0;
}
