#include "chips/step_merger.h"

#include <algorithm>

#include "chips/step_synth.h"

namespace sc68 {
namespace {

// A count of cycles within a slot as a double. Converted as a signed count
// (it is far below 2^63), so that 32-bit x86 needs no x87 arithmetic for it:
// an unsigned 64-bit one takes a correcting addition of 2^64 there.
double cyclesAsDouble(std::uint64_t cycles) { return double(std::int64_t(cycles)); }

}  // namespace

void StepMerger::attach(StepSynth* output, std::uint32_t spacing)
{
    output_ = output;
    spacing_ = spacing;
    level_ = entered_ = 0.0f;
    slotOpen_ = false;
    closedAt_ = 0;
}

void StepMerger::enter(std::uint64_t cycle, float level)
{
    if (level == entered_)
        return;
    if (output_)
        output_->stepBoth(cycle, level - entered_);
    entered_ = level;
}

void StepMerger::open(std::uint64_t start)
{
    slotOpen_ = true;
    slotStart_ = start;
    startLevel_ = level_;
    area_ = 0.0;
    lastChange_ = start;
    changes_ = 0;
}

void StepMerger::close(std::uint64_t end)
{
    slotOpen_ = false;
    closedAt_ = end;
    if (changes_ <= 1) {
        // Alone in its slot: the change as it is.
        enter(slotStart_, startLevel_);
        if (changes_)
            enter(firstChange_, level_);
        return;
    }
    area_ += double(level_) * cyclesAsDouble(end - lastChange_);
    enter(slotStart_, float(area_ / cyclesAsDouble(end - slotStart_)));
}

void StepMerger::change(std::uint64_t cycle, float level)
{
    if (level == level_)
        return;
    if (spacing_ == 0) {
        level_ = level;
        enter(cycle, level);
        return;
    }
    if (slotOpen_ && cycle >= slotStart_ + spacing_) {
        std::uint64_t end = slotStart_ + spacing_;
        close(end);
        if (entered_ != level_ && cycle < end + spacing_)
            open(end);  // still crowded: the next slot follows at once
    }
    if (!slotOpen_) {
        enter(closedAt_, level_);  // the end of a merged slot, if one is pending
        open(cycle);
    }
    if (changes_ == 0 || cycle != lastChange_) {
        if (changes_ == 0)
            firstChange_ = cycle;
        ++changes_;
    }
    area_ += double(level_) * cyclesAsDouble(cycle - lastChange_);
    lastChange_ = cycle;
    level_ = level;
}

void StepMerger::flush(std::uint64_t cycle)
{
    if (slotOpen_)
        close(std::max(lastChange_, std::min(cycle, slotStart_ + spacing_)));
    enter(closedAt_, level_);
}

void StepMerger::enterPresent(std::uint64_t cycle)
{
    slotOpen_ = false;
    closedAt_ = cycle;
    entered_ = 0.0f;
    enter(cycle, level_);
}

}  // namespace sc68
