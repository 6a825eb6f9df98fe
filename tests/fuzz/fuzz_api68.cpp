// libFuzzer target: api68_ playing arbitrary 68000 code on the machines the
// library emulates. The input's first 12 bytes choose the machine, the
// music's load address, replay frequency, length and D0; the rest is its code
// and data. The music is started and rendered a little, in blocks and one
// frame a call, with a rewind and a stop request in between: nothing may
// crash, hang or write outside its buffers, and every status is -1 or a set
// of the known flags.
//
// Each input costs little emulated time, so that a minute's run explores
// thousands of them: the library renders at its lowest rate, every routine
// call (init, play) is cut off after callCycles, a pass lasts a fiftieth of
// a second at most and a track 8 passes, and about 50 ms are rendered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "api/instance68.h"
#include "api68.h"
#include "core/error68.h"
#include "sc68/support/sc68_file.h"

namespace {

// The machines a music may ask for, by the hardware flags of its "TY" chunk;
// a byte of the input picks one.
constexpr std::uint32_t machines[] = {
    4,  // Amiga: Paula
    1,  // Atari ST: YM-2149, MFP 68901, TOS
    3,  // Atari STE: the ST with DMA sound and the LMC1992
};

constexpr unsigned samplingRate = 8000;            // the lowest the library takes
constexpr std::uint64_t callCycles = 40000;        // a routine call's work at most
constexpr std::uint32_t lowestFrequency = 50;      // replay passes a second, but for 0 (the default)
constexpr std::uint32_t frequencySpan = 1200;      // frequencies above 1000 are refused
constexpr int blockFrames = 100;
constexpr int singleFrames = 40;

// Input bytes: load address (2), frequency (2), passes (1), D0 (4), machine (1), unused (2).
constexpr std::size_t headerSize = 12;

std::uint32_t read16(const std::uint8_t* at) { return std::uint32_t(at[0] << 8 | at[1]); }

// The SC68 file of one music built from the input.
std::vector<std::uint8_t> musicFile(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t frequency = read16(data + 2) % frequencySpan;  // 0: the default
    if (frequency != 0 && frequency < lowestFrequency)
        frequency += lowestFrequency;
    return sc68test::Sc68Builder()
        .chunk("MU", {})
        .number("TY", machines[data[9] % std::size(machines)])
        .number("AT", read16(data) << 4)  // 0 .. 0xFFFF0 (0: the default)
        .number("FQ", frequency)
        .number("FR", 1 + data[4] % 8)  // passes
        .number("D0", std::uint32_t(data[5]) << 24 | std::uint32_t(data[6]) << 16 | read16(data + 7))
        .chunk("DA", data + headerSize, size - headerSize)
        .chunk("EF", {})
        .file();
}

// The library's memory. Its big blocks (the machine's RAM, a megabyte or
// two) are kept for the next input rather than handed back: fresh pages for
// every input cost more than all the rest of a run. Small ones come and go.
class Memory {
public:
    static void* allocate(unsigned int size) { return memory.take(size); }
    static void release(void* block) { memory.keep(block); }

private:
    static constexpr std::size_t big = 64 * 1024;
    static constexpr int slots = 8;
    struct Block {
        void* data;
        std::size_t size;
        bool inUse;
    };

    void* take(std::size_t size)
    {
        if (size < big)
            return std::malloc(size);
        for (Block& block : blocks_)
            if (block.data && !block.inUse && block.size == size) {
                block.inUse = true;
                return block.data;
            }
        for (Block& block : blocks_)
            if (!block.inUse) {
                std::free(block.data);
                block = {std::malloc(size), size, true};
                return block.data;
            }
        return std::malloc(size);  // more big blocks at once than slots: not kept
    }

    void keep(void* data)
    {
        for (Block& block : blocks_)
            if (block.data == data && data) {
                block.inUse = false;
                return;
            }
        std::free(data);
    }

    static Memory memory;
    Block blocks_[slots] = {};
};
Memory Memory::memory;

void checkStatus(int status)
{
    if (status != -1 && (status & ~0x35))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < headerSize + 2)
        return 0;
    const std::vector<std::uint8_t> file = musicFile(data, size);

    api68_setup setup{};
    setup.alloc_handler = Memory::allocate;
    setup.free_handler = Memory::release;
    setup.sampling_rate = samplingRate;
    setup.user_path = "";  // no configuration file
    setup.shared_path = "";
    api68_t* instance = api68_init(&setup);
    if (!instance)
        __builtin_trap();
    instance->machine.limitRoutineCycles(callCycles);
    if (api68_load_buffer(instance, file.data(), int(file.size())) == 0) {
        std::int16_t frames[2 * blockFrames];
        checkStatus(api68_render(instance, frames, blockFrames));
        checkStatus(api68_render(instance, frames, blockFrames));
        for (int i = 0; i < singleFrames; ++i)
            checkStatus(api68_render(instance, frames + 2 * i, 1));
        api68_rewind(instance);
        checkStatus(api68_render(instance, frames, blockFrames));
        checkStatus(api68_render(instance, frames, blockFrames));
        api68_request_stop(instance);
        checkStatus(api68_render(instance, frames, blockFrames));
    }
    api68_shutdown(instance);
    sc68::clearErrors();
    return 0;
}
