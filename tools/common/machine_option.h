// --machine st|ste, which the tools that play music share: the Atari
// machine every Atari track plays on, whatever its file asks for (by
// default an SNDH file plays on the STE unless its FLAG tag says "y" alone).
#pragma once
#include "api68.h"
#include "command_line.h"

namespace tool {

constexpr Option machineOption(int id)
{
    return {id, 0, "machine", "st|ste", "play Atari music on this machine; default: as the file says"};
}

// API68_MACHINE_ST or API68_MACHINE_STE for "st" or "ste"; false for
// anything else.
bool readMachine(const char* text, int& machine);

// What a tool does with the option: the value read into `machine`, or the
// usage error's exit status (keepGoing when the value is good).
int takeMachine(const Tool& tool, const GivenOption& given, int& machine);

}  // namespace tool
