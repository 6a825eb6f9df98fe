// The YM-2149 on its own, with the pass loop of sc68/support/pass_rig.h, as
// the machine would run it; and the levels the chip's model gives.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "chips/ym2149.h"
#include "chips/ym2149_dac.h"
#include "sc68/support/pass_rig.h"

namespace sc68test {

struct YmRig : PassRig<YmRig, 8010613> {      // the ST's 68000
    static constexpr float scale = 24000.0f;  // all three channels high at step 31

    sc68::Ym2149 ym;

    YmRig()
    {
        ym.attach(&synth, scale);
        synth.restart(now);
        ym.reset(now);
    }

    void runChips(std::uint64_t cycle) { ym.runUntil(cycle); }

    void write(int reg, int value) { ym.writeRegister(reg, std::uint8_t(value), now); }
    void tone(int channel, int period)
    {
        write(2 * channel, period & 0xFF);
        write(2 * channel + 1, period >> 8);
    }
    void envelope(int period, int shape)
    {
        write(sc68::ym_register::envelopeFine, period & 0xFF);
        write(sc68::ym_register::envelopeCoarse, period >> 8);
        write(sc68::ym_register::envelopeShape, shape);
    }
};

// One channel alone at `step`, and the mix of several, as the model has them.
inline double modelLevel(std::initializer_list<int> steps)
{
    const float* conductance = sc68::ym_dac::conductances();
    float sum = 0.0f;
    for (int step : steps)
        sum += conductance[step];
    return YmRig::scale * sc68::ym_dac::loadShare(sum) / sc68::ym_dac::loadShare(3 * conductance[31]);
}

}  // namespace sc68test
