// Instances side by side: any number at once, each used from its own thread
// and rendering the same frames as it would alone, each with its own error
// list and memory handlers; only an instance that cannot be made reports to
// the list without one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "sc68/support/library_fixture.h"

using namespace sc68test;

namespace {

constexpr int trackStarted = 4;

// What `instance` renders of its requested track: `frames` frames after the
// call that starts it, in blocks of `block`.
Frames renderTrack(api68_t* instance, int frames, int block = 1024)
{
    Frames out(std::size_t(2 * frames));
    std::int16_t start[2];
    EXPECT_EQ(api68_render(instance, start, 1), trackStarted);
    for (int done = 0; done < frames; done += block)
        EXPECT_GE(api68_render(instance, out.data() + 2 * done, std::min(block, frames - done)), 0);
    return out;
}

// A disk to load: one of our square musics or a real SNDH file.
struct Disk {
    std::vector<TestMusic> musics;
    const char* sndh;  // a file of tests/data/sndh, or none
};

int loadDisk(api68_t* instance, const Disk& disk)
{
    if (disk.sndh)
        return api68_load_path(instance, (std::string(ZR_SOURCE_DIR "/tests/data/sndh/") + disk.sndh).c_str());
    std::vector<std::uint8_t> file = buildSc68(disk.musics);
    return api68_load_buffer(instance, file.data(), int(file.size()));
}

TEST(Instances, EachOnItsOwnThreadRendersWhatItRendersAlone)
{
    const Disk disks[] = {
        {{squareMusic(0, 400, 64, true)}, nullptr},
        {{squareMusic(1, 254, 48)}, nullptr},
        {{}, "Yaa_Taaru.sndh"},
        {{}, "Sad.sndh"},
        {{}, "Lap_27.sndh"},
    };
    constexpr int count = int(std::size(disks));
    constexpr int frames = 3 * 44100;

    // Alone: one instance at a time.
    Environment environment;
    TempDir home;
    Environment::set("SC68_HOME", home.str());
    std::vector<Frames> alone;
    for (const Disk& disk : disks) {
        api68_setup setup{};
        api68_t* instance = api68_init(&setup);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(loadDisk(instance, disk), 0);
        alone.push_back(renderTrack(instance, frames));
        api68_shutdown(instance);
    }

    // Together: every instance made first, then each driven by a thread of
    // its own, in blocks of different sizes, started at once.
    std::vector<api68_t*> instances;
    for (const Disk& disk : disks) {
        api68_setup setup{};
        instances.push_back(api68_init(&setup));
        ASSERT_NE(instances.back(), nullptr);
        ASSERT_EQ(loadDisk(instances.back(), disk), 0);
    }
    std::vector<Frames> together(count);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < count)
                std::this_thread::yield();
            together[std::size_t(i)] = renderTrack(instances[std::size_t(i)], frames, 333 + 500 * i);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(together[std::size_t(i)], alone[std::size_t(i)]);
    }
    // Shut down in another order than made.
    for (int i = count - 1; i >= 0; --i)
        api68_shutdown(instances[std::size_t(i)]);
}

TEST(Instances, ErrorsBelongToTheInstanceWhoseCallFailed)
{
    Library first, second;
    ASSERT_EQ(first.load({squareMusic(0, 400, 64)}), 0);
    ASSERT_EQ(second.load({squareMusic(0, 400, 64), squareMusic(1, 300, 64)}), 0);

    // Failures on two threads at once, each into its own instance.
    std::thread one([&] {
        for (int i = 0; i < 200; ++i)
            api68_play(first.instance, 9);
    });
    std::thread two([&] {
        for (int i = 0; i < 200; ++i)
            api68_load_path(second.instance, "/nonexistent.sc68");
    });
    one.join();
    two.join();
    for (const std::string& message : first.errors())
        EXPECT_EQ(message, "track [9] out of range [1]");
    for (const std::string& message : second.errors())
        EXPECT_EQ(message, "disk is already loaded");
    EXPECT_EQ(api68_error(nullptr), nullptr);

    // A replay's fault is its instance's too, and a loader's failure.
    TestMusic faulty;
    faulty.code = faultsReplay;
    faulty.codeSize = faultsReplaySize;
    faulty.d0 = 7;  // an illegal instruction in its exit routine
    ASSERT_EQ(api68_unload(first.instance), 0);
    ASSERT_EQ(first.load({faulty}), 0);
    first.start(100);
    ASSERT_EQ(api68_unload(first.instance), 0);
    ASSERT_EQ(api68_unload(second.instance), 0);
    EXPECT_NE(api68_load_path(second.instance, "/nonexistent.sc68"), 0);
    EXPECT_TRUE(first.hasError("illegal instruction"));
    const std::vector<std::string> secondErrors = second.errors();
    ASSERT_FALSE(secondErrors.empty());
    for (const std::string& message : secondErrors)
        EXPECT_EQ(message.find("illegal instruction"), std::string::npos) << message;
    EXPECT_EQ(api68_error(nullptr), nullptr);
}

int failingAllocs = 0;
void* failingAlloc(unsigned int)
{
    ++failingAllocs;
    return nullptr;
}

TEST(Instances, OnlyAnInitFailureGoesToTheListWithoutAnInstance)
{
    Environment environment;
    TempDir home;
    Environment::set("SC68_HOME", home.str());
    sc68::clearErrors();
    api68_setup setup{};
    setup.alloc_handler = failingAlloc;
    EXPECT_EQ(api68_init(&setup), nullptr);
    EXPECT_EQ(failingAllocs, 1);
    const char* message = api68_error(nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "api68_init: memory allocation");
    EXPECT_EQ(api68_error(nullptr), nullptr);

    // A failing call on a null instance reports nowhere.
    std::int16_t frame[2];
    EXPECT_EQ(api68_render(nullptr, frame, 1), -1);
    EXPECT_EQ(api68_play(nullptr, 1), -1);
    EXPECT_EQ(api68_error(nullptr), nullptr);
}

struct Counts {
    std::atomic<int> allocations{0}, releases{0};
};
Counts countsA, countsB;
template <Counts& counts>
void* countingAlloc(unsigned int size)
{
    ++counts.allocations;
    return std::malloc(size);
}
template <Counts& counts>
void countingFree(void* block)
{
    ++counts.releases;
    std::free(block);
}

TEST(Instances, EachTakesMemoryFromItsOwnHandlers)
{
    Environment environment;
    TempDir home;
    Environment::set("SC68_HOME", home.str());
    api68_setup setupA{}, setupB{};
    setupA.alloc_handler = countingAlloc<countsA>;
    setupA.free_handler = countingFree<countsA>;
    api68_t* a = api68_init(&setupA);
    api68_t* b = api68_init(&setupB);  // the C runtime's
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int aMade = countsA.allocations;
    EXPECT_GE(aMade, 1);
    std::vector<std::uint8_t> file = buildSc68({squareMusic(0, 400, 64)});
    std::thread other([&] {
        ASSERT_EQ(api68_load_buffer(b, file.data(), int(file.size())), 0);
        renderTrack(b, 10000);
        api68_shutdown(b);
    });
    other.join();
    EXPECT_EQ(countsA.allocations, aMade);  // b took nothing from a's handlers
    ASSERT_EQ(api68_load_buffer(a, file.data(), int(file.size())), 0);
    renderTrack(a, 10000);
    api68_shutdown(a);
    EXPECT_GE(countsA.allocations, 4);  // instance, disk, RAM, output buffers at least
    EXPECT_EQ(countsA.releases, countsA.allocations);
}

}  // namespace
