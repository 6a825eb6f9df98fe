// The waveOut family over SDL2 audio, on SDL's "dummy" driver (plays in real
// time into nothing) and "disk" driver (plays in real time into a file).
#include "platform/extensions.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto patience = 10s;  // for things that must happen; never reached when all is well

struct Message {
    UINT message;
    WAVEHDR* header;
    DWORD flags;  // the header's flags as the callback saw them
    bool operator==(const Message&) const = default;
};

// Collects what the device's callback receives; passed as the callback instance.
struct Recorder {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Message> messages;
    std::vector<std::string> threadNames;
    std::vector<std::thread::id> threads;
    int inside = 0;
    int mostInside = 0;
    std::chrono::milliseconds linger{0};             // time each WOM_DONE takes
    std::function<void(HWAVEOUT, WAVEHDR*)> onDone;  // runs on the callback thread

    size_t count(UINT message)
    {
        std::lock_guard<std::mutex> guard(lock);
        size_t n = 0;
        for (const Message& m : messages)
            n += m.message == message;
        return n;
    }

    bool waitFor(UINT message, size_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, patience, [&] {
            size_t seen = 0;
            for (const Message& m : messages)
                seen += m.message == message;
            return seen >= n;
        });
    }

    std::vector<Message> snapshot()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages;
    }
};

void CALLBACK recordMessage(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* recorder = reinterpret_cast<Recorder*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
        std::lock_guard<std::mutex> guard(recorder->lock);
        recorder->mostInside = std::max(recorder->mostInside, ++recorder->inside);
        recorder->threadNames.push_back(name);
        recorder->threads.push_back(std::this_thread::get_id());
    }
    const DWORD flags = header ? header->dwFlags : 0;
    if (message == WOM_DONE) {
        std::this_thread::sleep_for(recorder->linger);
        if (recorder->onDone)
            recorder->onDone(device, header);
    }
    {
        std::lock_guard<std::mutex> guard(recorder->lock);
        --recorder->inside;
        recorder->messages.push_back({message, header, flags});
    }
    recorder->arrived.notify_all();
}

constexpr WAVEFORMATEX stereo16{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

// A buffer of `frames` stereo frames, every sample `value`.
struct Buffer {
    std::vector<int16_t> samples;
    WAVEHDR header{};
    Buffer(size_t frames, int16_t value) : samples(frames * 2, value)
    {
        header.lpData = reinterpret_cast<LPSTR>(samples.data());
        header.dwBufferLength = DWORD(samples.size() * sizeof(int16_t));
    }
};

class WaveOutTest : public ::testing::Test {
protected:
    void SetUp() override { useDriver("dummy"); }

    static void useDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }

    HWAVEOUT open()
    {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &stereo16, DWORD_PTR(&recordMessage), DWORD_PTR(&recorder),
                              CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return device;
    }

    static void prepareAndWrite(HWAVEOUT device, Buffer& buffer)
    {
        ASSERT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }

    std::vector<WAVEHDR*> doneHeaders()
    {
        std::vector<WAVEHDR*> done;
        for (const Message& m : recorder.snapshot())
            if (m.message == WOM_DONE)
                done.push_back(m.header);
        return done;
    }

    Recorder recorder;
};

TEST_F(WaveOutTest, BuffersPlayInOrderBackToBackAndAreReportedOneAtATimeOnTheLayersThread)
{
    const std::string output = std::string(ZR_BINARY_DIR) + "/wave_out_test_disk.raw";
    std::remove(output.c_str());
    useDriver("disk");
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);

    std::vector<Buffer> buffers;
    const size_t frames[] = {2205, 1000, 3001, 1, 2500};  // not multiples of SDL's chunk
    for (size_t i = 0; i < std::size(frames); ++i)
        buffers.emplace_back(frames[i], int16_t(1000 * (i + 1)));
    recorder.linger = 20ms;  // longer than a buffer lasts: completions pile up

    HWAVEOUT device = open();
    ASSERT_NE(device, nullptr);
    for (Buffer& buffer : buffers)
        prepareAndWrite(device, buffer);
    ASSERT_TRUE(recorder.waitFor(WOM_DONE, buffers.size()));
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    const size_t delivered = recorder.snapshot().size();
    std::this_thread::sleep_for(100ms);

    std::vector<Message> expected{{WOM_OPEN, nullptr, 0}};
    for (Buffer& buffer : buffers)
        expected.push_back({WOM_DONE, &buffer.header, WHDR_PREPARED | WHDR_DONE});
    expected.push_back({WOM_CLOSE, nullptr, 0});
    EXPECT_EQ(recorder.snapshot(), expected);
    EXPECT_EQ(delivered, expected.size()) << "nothing may arrive after waveOutClose returned";

    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_EQ(recorder.mostInside, 1);
    for (size_t i = 0; i < recorder.threads.size(); ++i) {
        EXPECT_EQ(recorder.threadNames[i], "wave callback");
        EXPECT_EQ(recorder.threads[i], recorder.threads[0]);
    }
    EXPECT_NE(recorder.threads[0], std::this_thread::get_id());

    // What reached the driver: silence, then every buffer whole and in order, then silence.
    std::ifstream file(output, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    size_t at = 0;
    while (at < played.size() && played[at] == 0)
        ++at;
    for (const Buffer& buffer : buffers) {
        for (int16_t sample : buffer.samples) {
            ASSERT_LT(at, played.size());
            ASSERT_EQ(played[at], sample) << "at sample " << at;
            ++at;
        }
    }
    for (; at < played.size(); ++at)
        ASSERT_EQ(played[at], 0) << "at sample " << at;
    std::remove(output.c_str());
}

TEST_F(WaveOutTest, APausedDeviceHoldsItsQueueUntilRestarted)
{
    HWAVEOUT device = open();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 3; ++i)
        buffers.emplace_back(441, int16_t(i + 1));  // 10 ms each
    for (Buffer& buffer : buffers)
        prepareAndWrite(device, buffer);

    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.count(WOM_DONE), 0u);
    for (Buffer& buffer : buffers) {
        EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
        EXPECT_EQ(waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    }
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(recorder.waitFor(WOM_DONE, 3));
    EXPECT_EQ(doneHeaders(), (std::vector<WAVEHDR*>{&buffers[0].header, &buffers[1].header, &buffers[2].header}));
    for (Buffer& buffer : buffers)
        EXPECT_EQ(waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferAsDoneBeforeItReturns)
{
    recorder.linger = 30ms;  // the reset waits for slow callbacks too
    HWAVEOUT device = open();
    ASSERT_NE(device, nullptr);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 3; ++i)
        buffers.emplace_back(44100, int16_t(i + 1));  // a second each
    for (Buffer& buffer : buffers)
        prepareAndWrite(device, buffer);
    std::this_thread::sleep_for(100ms);  // the first one is part played

    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(doneHeaders(), (std::vector<WAVEHDR*>{&buffers[0].header, &buffers[1].header, &buffers[2].header}));
    for (Buffer& buffer : buffers)
        EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_DONE);

    // Still open and playing: a buffer written now plays.
    Buffer again(441, 9);
    prepareAndWrite(device, again);
    ASSERT_TRUE(recorder.waitFor(WOM_DONE, 4));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(recorder.snapshot().back().message, WOM_CLOSE);
}

TEST_F(WaveOutTest, TheCallbackCanRequeueItsBuffersWhileTheCallerPausesAndRestarts)
{
    HWAVEOUT device = open();
    ASSERT_NE(device, nullptr);
    Buffer first(441, 1), second(441, 2);  // 10 ms each
    std::atomic<bool> stopping{false};
    recorder.onDone = [&](HWAVEOUT device, WAVEHDR* header) {
        if (stopping)
            return;
        EXPECT_EQ(waveOutUnprepareHeader(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutPrepareHeader(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    };
    prepareAndWrite(device, first);
    prepareAndWrite(device, second);
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(15ms);
        EXPECT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(recorder.waitFor(WOM_DONE, 20));
    stopping = true;
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

    const std::vector<WAVEHDR*> done = doneHeaders();
    for (size_t i = 0; i < done.size(); ++i)
        ASSERT_EQ(done[i], i % 2 == 0 ? &first.header : &second.header) << "completion " << i;
}

TEST_F(WaveOutTest, ADriverThatCannotOpenGivesThePlatformCodeAndNoCallback)
{
    struct Case {
        const char* driver;
        const char* diskFile;
        MMRESULT expected;
    };
    const Case cases[] = {
        {"no-such-driver", "", MMSYSERR_NODRIVER},
        {"disk", "/nonexistent-directory/out.raw", MMSYSERR_BADDEVICEID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        useDriver(c.driver);
        setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
        const auto untouched = reinterpret_cast<HWAVEOUT>(uintptr_t(0x5A5A));
        HWAVEOUT device = untouched;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &stereo16, DWORD_PTR(&recordMessage), DWORD_PTR(&recorder),
                              CALLBACK_FUNCTION),
                  c.expected);
        EXPECT_EQ(device, untouched);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(recorder.snapshot().empty());
}

TEST_F(WaveOutTest, DeviceNamesAreSdlsAndTheirIdsOpenThem)
{
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(waveOutDeviceNames(names));
    ASSERT_FALSE(names.empty());  // the dummy driver has its one device
    EXPECT_FALSE(names[0].empty());
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, 0, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(&device, UINT(names.size()), &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);

    useDriver("no-such-driver");
    EXPECT_FALSE(waveOutDeviceNames(names));
    EXPECT_TRUE(names.empty());
    EXPECT_NE(std::string(lastPlatformError()), "");
}

TEST_F(WaveOutTest, OpenRefusesWhatItCannotPlay)
{
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD flags;
        MMRESULT expected;
    };
    const Case cases[] = {
        {"not PCM", {3, 2, 44100, 352800, 8, 32, 0}, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"24 bits", {1, 2, 44100, 264600, 6, 24, 0}, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"3 channels", {1, 3, 44100, 264600, 6, 16, 0}, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"block size", {1, 2, 44100, 176400, 2, 16, 0}, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"byte rate", {1, 2, 44100, 44100, 4, 16, 0}, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"window callback", stereo16, CALLBACK_WINDOW, MMSYSERR_NOTSUPPORTED},
        {"unknown flag", stereo16, CALLBACK_FUNCTION | 0x100, MMSYSERR_INVALFLAG},
    };
    for (const Case& c : cases) {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &c.format, DWORD_PTR(&recordMessage), DWORD_PTR(&recorder),
                              c.flags),
                  c.expected)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &stereo16, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 7, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(recorder.snapshot().empty());
}

TEST_F(WaveOutTest, BadHandlesAndHeadersAreRefused)
{
    Buffer buffer(441, 1);
    WAVEHDR* header = &buffer.header;
    constexpr UINT size = sizeof(WAVEHDR);
    const std::vector<std::pair<const char*, std::function<MMRESULT(HWAVEOUT)>>> calls{
        {"close", [](HWAVEOUT d) { return waveOutClose(d); }},
        {"pause", [](HWAVEOUT d) { return waveOutPause(d); }},
        {"restart", [](HWAVEOUT d) { return waveOutRestart(d); }},
        {"reset", [](HWAVEOUT d) { return waveOutReset(d); }},
        {"prepare", [&](HWAVEOUT d) { return waveOutPrepareHeader(d, header, size); }},
        {"unprepare", [&](HWAVEOUT d) { return waveOutUnprepareHeader(d, header, size); }},
        {"write", [&](HWAVEOUT d) { return waveOutWrite(d, header, size); }},
    };
    HWAVEOUT closed = open();
    ASSERT_EQ(waveOutClose(closed), MMSYSERR_NOERROR);
    const auto garbage = reinterpret_cast<HWAVEOUT>(&buffer);
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(nullptr), MMSYSERR_INVALHANDLE) << name << " with a null handle";
        EXPECT_EQ(call(closed), MMSYSERR_INVALHANDLE) << name << " with a closed handle";
        EXPECT_EQ(call(garbage), MMSYSERR_INVALHANDLE) << name << " with a stray pointer";
    }
    EXPECT_EQ(header->dwFlags, 0u);

    HWAVEOUT device = open();
    ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device, header, size), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutUnprepareHeader(device, header, size), MMSYSERR_NOERROR);  // never prepared: no effect
    EXPECT_EQ(waveOutPrepareHeader(device, header, size), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPrepareHeader(device, header, size), MMSYSERR_NOERROR);  // twice: no effect
    EXPECT_EQ(header->dwFlags, WHDR_PREPARED);
    EXPECT_EQ(waveOutPrepareHeader(device, header, size - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutWrite(device, nullptr, size), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutWrite(device, header, size), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device, header, size), WAVERR_STILLPLAYING);  // already queued
    EXPECT_EQ(header->dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(doneHeaders(), std::vector<WAVEHDR*>{header});
}

TEST(WaveOutErrorText, EveryResultHasItsOwnTextAndTheBufferIsRespected)
{
    const MMRESULT results[] = {
        MMSYSERR_NOERROR,     MMSYSERR_ERROR,      MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED,   MMSYSERR_ALLOCATED,
        MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,   MMSYSERR_NOMEM,       MMSYSERR_NOTSUPPORTED, MMSYSERR_BADERRNUM,
        MMSYSERR_INVALFLAG,   MMSYSERR_INVALPARAM, MMSYSERR_HANDLEBUSY,  WAVERR_BADFORMAT,      WAVERR_STILLPLAYING,
        WAVERR_UNPREPARED,    WAVERR_SYNC,
    };
    std::vector<std::string> texts;
    for (MMRESULT result : results) {
        char text[MAXERRORLENGTH];
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(waveOutGetErrorTextA(result, text, sizeof text), MMSYSERR_NOERROR) << result;
        ASSERT_NE(std::memchr(text, '\0', sizeof text), nullptr) << result;
        EXPECT_GT(std::strlen(text), 10u) << result;
        EXPECT_EQ(std::find(texts.begin(), texts.end(), text), texts.end()) << result << ": " << text;
        texts.push_back(text);
    }

    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(waveOutGetErrorTextA(36, text, sizeof text), MMSYSERR_BADERRNUM);
    EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_INVALHANDLE, text, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(text[0], 'x');  // nothing copied into no room
    EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_INVALHANDLE, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(text), texts[5].substr(0, 7));  // cut short, still terminated
}

}  // namespace
