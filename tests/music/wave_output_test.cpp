// The wave-output layer against the scripted fake device (fake_wave_device.h).
#include "fake_wave_device.h"
#include "music/wave_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Functions = std::vector<std::string>;

struct Completion {
    const char* handler;
    HWAVEOUT device;
    WAVEHDR* header;
    uint32_t value;
    bool operator==(const Completion&) const = default;
};
std::vector<Completion> completions;

std::array<int16_t, 64> firstSamples{};
std::array<int16_t, 64> secondSamples{};

int32_t recordOnly(HWAVEOUT device, WAVEHDR* header, uint32_t value)
{
    completions.push_back({"recordOnly", device, header, value});
    return 0;
}

int32_t otherHandler(HWAVEOUT device, WAVEHDR* header, uint32_t value)
{
    completions.push_back({"otherHandler", device, header, value});
    return 0;
}

// What the music player does in its handlers: unprepare, prepare, queue again
// (here with the value advanced by 10, so each write is told apart).
int32_t refill(HWAVEOUT device, WAVEHDR* header, uint32_t value)
{
    completions.push_back({"refill", device, header, value});
    unprepareWaveHeader(device, header);
    prepareWaveHeader(device, header, header->lpData, header->dwBufferLength);
    queueWaveHeader(device, header, refill, value + 10);
    return 0;
}

std::string platformText(MMRESULT result)
{
    char text[MAXERRORLENGTH] = {};
    EXPECT_EQ(waveOutGetErrorTextA(result, text, sizeof text), MMSYSERR_NOERROR);
    return text;
}

WaveDoneSlot& slotOf(WAVEHDR* header) { return *reinterpret_cast<WaveDoneSlot*>(header->dwUser); }

constexpr WaveFormat playerFormat{1, 2, 44100, 176400, 4, 16, 0};

class WaveOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFakeWave();
        completions.clear();
    }

    void TearDown() override
    {
        for (WAVEHDR* header : headers)
            destroyWaveHeader(header);
        destroyWaveHeader(nullptr);
    }

    HWAVEOUT openDevice()
    {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(openWaveDevice(&playerFormat, &device), waveOk);
        return device;
    }

    WAVEHDR* newHeader()
    {
        WAVEHDR* header = nullptr;
        EXPECT_EQ(createWaveHeader(&header), waveOk);
        headers.push_back(header);
        return header;
    }

    // Prepared over `samples` and queued with the handler and value.
    WAVEHDR* queuedHeader(HWAVEOUT device, std::array<int16_t, 64>& samples, WaveDoneHandler handler, uint32_t value)
    {
        WAVEHDR* header = newHeader();
        EXPECT_EQ(prepareWaveHeader(device, header, samples.data(), sizeof samples), waveOk);
        EXPECT_EQ(queueWaveHeader(device, header, handler, value), waveOk);
        return header;
    }

    std::vector<WAVEHDR*> headers;
};

TEST_F(WaveOutputTest, OpenHandsThePlatformACopyOfTheFormatAndTheDispatcher)
{
    // A format with extra bytes lies directly in front of them, as WAVEFORMATEX does.
#pragma pack(push, 1)
    struct FormatWithExtra {
        WaveFormat format;
        uint8_t extra[3];
    };
#pragma pack(pop)
    const FormatWithExtra withExtra{{0xFFFE, 6, 48000, 576000, 12, 16, 3}, {0xA1, 0xB2, 0xC3}};
    const std::vector<uint8_t> playerBytes{1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
    const std::vector<uint8_t> extraBytes{0xFE, 0xFF, 6, 0,  0x80, 0xBB, 0, 0,    0x00, 0xCA, 8,
                                          0,    12,   0, 16, 0,    3,    0, 0xA1, 0xB2, 0xC3};
    struct Case {
        const WaveFormat* format;
        const std::vector<uint8_t>& platformBytes;
    };
    for (const Case& c : {Case{&playerFormat, playerBytes}, Case{&withExtra.format, extraBytes}}) {
        resetFakeWave();
        HWAVEOUT device = nullptr;
        EXPECT_EQ(openWaveDevice(c.format, &device), waveOk);
        EXPECT_EQ(device, fakeWaveHandle());
        EXPECT_EQ(fakeWave.format, c.platformBytes);
        EXPECT_EQ(fakeWave.deviceId, WAVE_MAPPER);
        EXPECT_EQ(fakeWave.callback, reinterpret_cast<DWORD_PTR>(&dispatchWaveMessage));
        EXPECT_EQ(fakeWave.instance, 0u);
        EXPECT_EQ(fakeWave.flags, CALLBACK_FUNCTION);
    }
}

TEST_F(WaveOutputTest, OpenHandsOnTheDeviceIdAskedFor)
{
    for (UINT deviceId : {0u, 3u, WAVE_MAPPER}) {
        resetFakeWave();
        HWAVEOUT device = nullptr;
        EXPECT_EQ(openWaveDeviceId(deviceId, &playerFormat, &device), waveOk);
        EXPECT_EQ(fakeWave.deviceId, deviceId);
        EXPECT_EQ(fakeWave.callback, reinterpret_cast<DWORD_PTR>(&dispatchWaveMessage));
    }
    resetFakeWave();
    fakeWave.openResult = MMSYSERR_BADDEVICEID;
    HWAVEOUT device = nullptr;
    EXPECT_EQ(openWaveDeviceId(7, &playerFormat, &device), waveBadDeviceId);
    EXPECT_EQ(device, nullptr);
}

TEST_F(WaveOutputTest, OpenMapsThePlatformResultAndStoresTheHandleOnlyOnSuccess)
{
    struct Case {
        MMRESULT platform;
        int32_t code;
    };
    constexpr Case cases[] = {
        {MMSYSERR_NOERROR, 0},     {MMSYSERR_ALLOCATED, 1},  {MMSYSERR_BADDEVICEID, 2}, {MMSYSERR_NODRIVER, 3},
        {MMSYSERR_NOMEM, 4},       {WAVERR_BADFORMAT, 5},    {WAVERR_SYNC, 6},          {MMSYSERR_ERROR, -1},
        {MMSYSERR_NOTENABLED, -1}, {MMSYSERR_INVALFLAG, -1},
    };
    const auto untouched = reinterpret_cast<HWAVEOUT>(uintptr_t(0x5A5A));
    for (const Case& c : cases) {
        resetFakeWave();
        fakeWave.openResult = c.platform;
        HWAVEOUT device = untouched;
        EXPECT_EQ(openWaveDevice(&playerFormat, &device), c.code) << "platform result " << c.platform;
        EXPECT_EQ(device, c.platform == MMSYSERR_NOERROR ? fakeWaveHandle() : untouched);
        EXPECT_TRUE(fakeWave.boxes.empty());
    }

    resetFakeWave();
    HWAVEOUT device = untouched;
    EXPECT_EQ(openWaveDevice(nullptr, &device), -2);
    EXPECT_EQ(openWaveDevice(&playerFormat, nullptr), -2);
    EXPECT_EQ(device, untouched);
    EXPECT_TRUE(fakeWave.calls.empty());
}

TEST_F(WaveOutputTest, EachCompletionCallsTheHandlerAndValueOfItsWriteInOrder)
{
    HWAVEOUT device = openDevice();
    WAVEHDR* first = queuedHeader(device, firstSamples, refill, 1);
    WAVEHDR* second = queuedHeader(device, secondSamples, refill, 2);
    fakeWave.calls.clear();

    for (int i = 0; i < 6; ++i)
        playNextBuffer();

    const std::vector<Completion> expected{
        {"refill", device, first, 1},   {"refill", device, second, 2}, {"refill", device, first, 11},
        {"refill", device, second, 12}, {"refill", device, first, 21}, {"refill", device, second, 22},
    };
    EXPECT_EQ(completions, expected);
    // Each refill unprepares, prepares and writes its own header, in that order.
    ASSERT_EQ(fakeWave.calls.size(), 18u);
    for (size_t i = 0; i < fakeWave.calls.size(); ++i) {
        static const char* const steps[] = {"waveOutUnprepareHeader", "waveOutPrepareHeader", "waveOutWrite"};
        EXPECT_EQ(fakeWave.calls[i].function, steps[i % 3]);
        EXPECT_EQ(fakeWave.calls[i].header, i % 6 < 3 ? first : second);
    }
    EXPECT_EQ(first->lpData, reinterpret_cast<LPSTR>(firstSamples.data()));
    EXPECT_EQ(first->dwBufferLength, sizeof firstSamples);
    EXPECT_TRUE(fakeWave.boxes.empty());
}

TEST_F(WaveOutputTest, OnlyWomDoneOfAnArmedHeaderCallsAnything)
{
    HWAVEOUT device = openDevice();
    WAVEHDR* first = queuedHeader(device, firstSamples, recordOnly, 1);
    WAVEHDR* second = queuedHeader(device, secondSamples, recordOnly, 2);

    dispatchWaveMessage(device, WOM_OPEN, 0, DWORD_PTR(first), 0);
    dispatchWaveMessage(device, WOM_CLOSE, 0, DWORD_PTR(first), 0);
    EXPECT_TRUE(completions.empty());

    EXPECT_EQ(disarmWaveHeader(first), 0);
    EXPECT_EQ(slotOf(first).handler.load(), nullptr);
    EXPECT_EQ(slotOf(first).value.load(), 0u);
    playNextBuffer();  // the disarmed one
    playNextBuffer();
    EXPECT_EQ(completions, (std::vector<Completion>{{"recordOnly", device, second, 2}}));

    // Queued again, the header is armed again.
    completions.clear();
    EXPECT_EQ(queueWaveHeader(device, first, otherHandler, 3), 0);
    playNextBuffer();
    EXPECT_EQ(completions, (std::vector<Completion>{{"otherHandler", device, first, 3}}));
}

TEST_F(WaveOutputTest, ClosingAfterDisarmingResetsAndClosesWithoutCallingAHandler)
{
    HWAVEOUT device = openDevice();
    WAVEHDR* first = queuedHeader(device, firstSamples, refill, 1);
    WAVEHDR* second = queuedHeader(device, secondSamples, refill, 2);
    fakeWave.calls.clear();

    disarmWaveHeader(first);
    disarmWaveHeader(second);
    EXPECT_EQ(closeWaveDevice(device), 0);

    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutReset", "waveOutClose"}));
    EXPECT_FALSE(fakeWave.open);  // the reset emptied the queue, so the close went through
    EXPECT_TRUE(first->dwFlags & WHDR_DONE);
    EXPECT_TRUE(second->dwFlags & WHDR_DONE);

    fakeWave.calls.clear();
    EXPECT_EQ(closeWaveDevice(nullptr), 0);
    EXPECT_TRUE(fakeWave.calls.empty());
}

TEST_F(WaveOutputTest, ResetHandsEveryQueuedBufferToItsHandlerAndKeepsTheDeviceOpen)
{
    HWAVEOUT device = openDevice();
    WAVEHDR* first = queuedHeader(device, firstSamples, recordOnly, 1);
    WAVEHDR* second = queuedHeader(device, secondSamples, recordOnly, 2);
    fakeWave.calls.clear();

    EXPECT_EQ(resetWaveDevice(device), 0);
    EXPECT_EQ(completions,
              (std::vector<Completion>{{"recordOnly", device, first, 1}, {"recordOnly", device, second, 2}}));
    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutReset"}));
    EXPECT_TRUE(fakeWave.open);

    fakeWave.calls.clear();
    EXPECT_EQ(resetWaveDevice(nullptr), 0);
    EXPECT_TRUE(fakeWave.calls.empty());
}

TEST_F(WaveOutputTest, UnprepareCallsThePlatformOnlyForAPreparedHeader)
{
    HWAVEOUT device = openDevice();
    WAVEHDR* header = newHeader();
    fakeWave.calls.clear();

    EXPECT_EQ(unprepareWaveHeader(device, header), 0);
    EXPECT_TRUE(fakeWave.calls.empty());

    prepareWaveHeader(device, header, firstSamples.data(), sizeof firstSamples);
    ASSERT_TRUE(header->dwFlags & WHDR_PREPARED);
    EXPECT_EQ(unprepareWaveHeader(device, header), 0);
    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutPrepareHeader", "waveOutUnprepareHeader"}));
    EXPECT_FALSE(header->dwFlags & WHDR_PREPARED);
    EXPECT_TRUE(fakeWave.boxes.empty());
}

TEST_F(WaveOutputTest, WithANullDeviceThePrepareShowsTheBoxAndTheQueueIsRefused)
{
    HWAVEOUT device = openDevice();
    WAVEHDR* header = queuedHeader(device, firstSamples, recordOnly, 7);
    playNextBuffer();
    const DWORD_PTR slotLink = header->dwUser;
    completions.clear();
    fakeWave.calls.clear();

    EXPECT_EQ(prepareWaveHeader(nullptr, header, secondSamples.data(), 44100), 0);
    ASSERT_EQ(fakeWave.boxes.size(), 1u);
    EXPECT_EQ(fakeWave.boxes[0].owner, nullptr);
    EXPECT_EQ(fakeWave.boxes[0].text, platformText(MMSYSERR_INVALHANDLE));
    EXPECT_EQ(fakeWave.boxes[0].caption, "Error");
    EXPECT_EQ(fakeWave.boxes[0].type, MB_TASKMODAL);
    // The header was filled in all the same; its slot link was left alone.
    EXPECT_EQ(header->lpData, reinterpret_cast<LPSTR>(secondSamples.data()));
    EXPECT_EQ(header->dwBufferLength, 44100u);
    EXPECT_EQ(header->dwFlags, 0u);
    EXPECT_EQ(header->dwUser, slotLink);

    EXPECT_EQ(queueWaveHeader(nullptr, header, otherHandler, 9), -2);
    EXPECT_EQ(fakeWave.boxes.size(), 1u);
    EXPECT_EQ(slotOf(header).handler.load(), &recordOnly);
    EXPECT_EQ(slotOf(header).value.load(), 7u);
    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutPrepareHeader"}));
    EXPECT_TRUE(completions.empty());
}

TEST_F(WaveOutputTest, FailedBufferOperationsShowThePlatformTextAndCarryOn)
{
    struct Case {
        const char* operation;
        MMRESULT FakeWaveDevice::*result;
        MMRESULT failure;
        std::function<int32_t(HWAVEOUT, WAVEHDR*)> call;
    };
    const Case cases[] = {
        {"prepare", &FakeWaveDevice::prepareResult, MMSYSERR_NOMEM,
         [](HWAVEOUT d, WAVEHDR* h) { return prepareWaveHeader(d, h, firstSamples.data(), 128); }},
        {"unprepare", &FakeWaveDevice::unprepareResult, WAVERR_STILLPLAYING,
         [](HWAVEOUT d, WAVEHDR* h) { return unprepareWaveHeader(d, h); }},
        {"queue", &FakeWaveDevice::writeResult, MMSYSERR_NODRIVER,
         [](HWAVEOUT d, WAVEHDR* h) { return queueWaveHeader(d, h, recordOnly, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        resetFakeWave();
        HWAVEOUT device = openDevice();
        WAVEHDR* header = newHeader();
        prepareWaveHeader(device, header, firstSamples.data(), 128);
        fakeWave.*c.result = c.failure;

        EXPECT_EQ(c.call(device, header), 0);
        ASSERT_EQ(fakeWave.boxes.size(), 1u);
        EXPECT_EQ(fakeWave.boxes[0].text, platformText(c.failure));
        EXPECT_EQ(fakeWave.boxes[0].caption, "Error");
        EXPECT_EQ(fakeWave.boxes[0].type, MB_TASKMODAL);
    }
    // The queue armed the slot before its write failed.
    EXPECT_EQ(slotOf(headers.back()).handler.load(), &recordOnly);
    EXPECT_EQ(slotOf(headers.back()).value.load(), 5u);
}

TEST_F(WaveOutputTest, CreatedHeadersAreZeroAndLinkedToAnEmptySlot)
{
    WAVEHDR* first = newHeader();
    WAVEHDR* second = newHeader();
    for (WAVEHDR* header : {first, second}) {
        EXPECT_EQ(header->lpData, nullptr);
        EXPECT_EQ(header->dwBufferLength | header->dwBytesRecorded | header->dwFlags | header->dwLoops, 0u);
        EXPECT_EQ(header->lpNext, nullptr);
        ASSERT_NE(header->dwUser, 0u);
        EXPECT_EQ(slotOf(header).handler.load(), nullptr);
        EXPECT_EQ(slotOf(header).value.load(), 0u);
    }
    EXPECT_NE(first->dwUser, second->dwUser);

    EXPECT_EQ(createWaveHeader(nullptr), -2);
    EXPECT_EQ(prepareWaveHeader(fakeWaveHandle(), nullptr, firstSamples.data(), 128), 4);
    EXPECT_EQ(queueWaveHeader(fakeWaveHandle(), nullptr, recordOnly, 0), -2);
    EXPECT_EQ(unprepareWaveHeader(fakeWaveHandle(), nullptr), 0);
    EXPECT_EQ(disarmWaveHeader(nullptr), 0);
    EXPECT_TRUE(fakeWave.calls.empty());
}

TEST_F(WaveOutputTest, PauseAndRestartSayWhetherThePlatformDidIt)
{
    HWAVEOUT device = openDevice();
    EXPECT_EQ(pauseWaveDevice(device), 1);
    EXPECT_EQ(restartWaveDevice(device), 1);
    fakeWave.pauseResult = MMSYSERR_NOMEM;
    fakeWave.restartResult = MMSYSERR_NODRIVER;
    EXPECT_EQ(pauseWaveDevice(device), 0);
    EXPECT_EQ(restartWaveDevice(device), 0);
    EXPECT_EQ(pauseWaveDevice(nullptr), 0);
    EXPECT_EQ(restartWaveDevice(nullptr), 0);
    EXPECT_TRUE(fakeWave.boxes.empty());
}

}  // namespace
