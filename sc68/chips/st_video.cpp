/*
 * Models the ST's video timing lazily from an origin cycle that reset() sets, with the first
 * vertical blank one frame after it. runUntil() moves nextBlank_ past the requested cycle, sets
 * one pending flag however many frames passed, and calls the attached callback only when that flag
 * rises; acknowledge() clears the flag. counter() derives the video address from the beam's place
 * in the frame, and the two static functions turn cycles into line-end indices and back for timer
 * B. attach() should come first so that the callback and model are in place.
 */
#include "chips/st_video.h"

#include <algorithm>
#include <iterator>

namespace sc68 {

void StVideo::attach(Model model, InterruptChanged interruptChanged, void* context)
{
    model_ = model;
    interruptChanged_ = interruptChanged;
    context_ = context;
}

void StVideo::reset(std::uint64_t cycle)
{
    std::fill(std::begin(registers_), std::end(registers_), std::uint8_t(0));
    registers_[st_video_register::syncMode] = fiftyHertz;
    origin_ = cycle;
    // The frame that starts at `cycle` raises no blank; the first one comes a whole frame later.
    nextBlank_ = cycle + cyclesPerFrame;
    blankPending_ = false;
}

std::uint8_t StVideo::read(std::uint32_t offset, std::uint64_t cycle) const
{
    using namespace st_video_register;
    switch (offset) {
    case counterHigh: return std::uint8_t(counter(cycle) >> 16);
    case counterMiddle: return std::uint8_t(counter(cycle) >> 8);
    case counterLow: return std::uint8_t(counter(cycle));
    // Bit 1 always reads set, whatever was written.
    case syncMode: return registers_[offset] | fiftyHertz;
    case baseLow: return model_ == Model::ste ? registers_[offset] : 0;
    default: return registers_[offset];
    }
}

// Every byte is stored, including the counter's; reads of the counter come from the beam, so
// writes to it never show.
void StVideo::write(std::uint32_t offset, std::uint8_t value, std::uint64_t) { registers_[offset] = value; }

std::uint32_t StVideo::counter(std::uint64_t cycle) const
{
    using namespace st_video_register;
    std::uint32_t base = std::uint32_t(registers_[baseHigh]) << 16 | std::uint32_t(registers_[baseMiddle]) << 8;
    if (model_ == Model::ste)
        base |= registers_[baseLow] & 0xFE;
    std::uint64_t inFrame = (cycle - origin_) % cyclesPerFrame;
    std::uint32_t line = std::uint32_t(inFrame / cyclesPerLine);
    std::uint32_t inLine = std::uint32_t(inFrame % cyclesPerLine);
    if (line < firstDisplayedLine)
        return base;
    if (line >= firstDisplayedLine + displayedLines)
        return base + displayedLines * bytesPerLine;
    // Two bytes per 4 cycles of display, kept even: inLine 100 gives min(44, 320) / 2 = 22; inLine
    // 59 gives 1, masked to 0; from 376 on the line's full 160 bytes.
    std::uint32_t fetched = inLine <= displayStart ? 0 : std::min<std::uint32_t>(inLine - displayStart, 320) / 2;
    return base + (line - firstDisplayedLine) * bytesPerLine + (fetched & ~1u);
}

void StVideo::runUntil(std::uint64_t cycle)
{
    // A blank falling exactly at `cycle` waits for a later call, since only blanks before `cycle`
    // count.
    if (cycle <= nextBlank_)
        return;
    // Counts the blanks before `cycle`: at cycle = nextBlank_ + cyclesPerFrame + 1 this gives 2,
    // and nextBlank_ moves two frames on.
    std::uint64_t blanks = (cycle - 1 - nextBlank_) / cyclesPerFrame + 1;
    nextBlank_ += blanks * cyclesPerFrame;
    if (!blankPending_) {
        blankPending_ = true;
        if (interruptChanged_)
            interruptChanged_(context_);
    }
}

void StVideo::acknowledge(std::uint64_t)
{
    // The callback is called even when nothing was pending.
    blankPending_ = false;
    if (interruptChanged_)
        interruptChanged_(context_);
}

// Counts the line ends strictly before `cycle`. It is the inverse of cycleOfLineEnd: the end with
// index i falls at cycleOfLineEnd(i), and lineEndsBefore of that cycle gives i.
std::uint64_t StVideo::lineEndsBefore(void* context, std::uint64_t cycle)
{
    auto* video = static_cast<StVideo*>(context);
    if (cycle <= video->origin_)
        return 0;
    std::uint64_t elapsed = cycle - video->origin_;
    std::uint64_t frames = elapsed / cyclesPerFrame;
    std::uint64_t inFrame = elapsed % cyclesPerFrame;
    // Line ends of this frame at cycles first * 512 + 376 + k * 512, k < 200, before inFrame.
    std::uint64_t firstEnd = std::uint64_t(firstDisplayedLine) * cyclesPerLine + displayEnd;
    std::uint64_t inThisFrame =
        inFrame <= firstEnd ? 0 : std::min<std::uint64_t>((inFrame - firstEnd - 1) / cyclesPerLine + 1, displayedLines);
    return frames * displayedLines + inThisFrame;
}

std::uint64_t StVideo::cycleOfLineEnd(void* context, std::uint64_t index)
{
    auto* video = static_cast<StVideo*>(context);
    std::uint64_t frame = index / displayedLines;
    std::uint64_t line = firstDisplayedLine + index % displayedLines;
    return video->origin_ + frame * cyclesPerFrame + line * cyclesPerLine + displayEnd;
}

}  // namespace sc68
