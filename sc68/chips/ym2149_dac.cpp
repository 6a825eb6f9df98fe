#include "chips/ym2149_dac.h"

#include <cmath>

namespace sc68 {
namespace ym_dac {
namespace {

// One channel's level at each step (step 31 = 1), and the conductance that
// sets it.
struct Tables {
    float levels[stepCount];
    float conductances[stepCount];

    Tables()
    {
        for (int volume = 0; volume < volumeCount; ++volume)
            levels[stepOfVolume(volume)] = measuredVolumes[volume];
        levels[0] = 0.0f;
        for (int step = 4; step < stepCount; step += 2)
            levels[step] = std::sqrt(levels[step - 1] * levels[step + 1]);
        levels[2] = levels[3] * std::sqrt(levels[3] / levels[5]);
        for (int step = 0; step < stepCount; ++step) {
            // A pin of conductance g alone sets g / (g + 1) of the supply.
            float share = levels[step] * channelFullScale;
            conductances[step] = share / (1.0f - share);
        }
    }
};

const Tables& tables()
{
    static const Tables built;
    return built;
}

}  // namespace

const float* conductances() { return tables().conductances; }

const float* loadShares()
{
    struct Shares {
        float values[stepCount * stepCount * stepCount];
        Shares()
        {
            const float* conductance = conductances();
            for (int a = 0; a < stepCount; ++a)
                for (int b = 0; b < stepCount; ++b)
                    for (int c = 0; c < stepCount; ++c) {
                        float total = 0.0f;
                        total += conductance[a];
                        total += conductance[b];
                        total += conductance[c];
                        values[stepsIndex(a, b, c)] = loadShare(total);
                    }
        }
    };
    static const Shares shares;
    return shares.values;
}

}  // namespace ym_dac
}  // namespace sc68
