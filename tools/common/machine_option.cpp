#include "machine_option.h"

#include <cstring>

namespace tool {

bool readMachine(const char* text, int& machine)
{
    if (!text)
        return false;
    if (std::strcmp(text, "st") == 0)
        machine = API68_MACHINE_ST;
    else if (std::strcmp(text, "ste") == 0)
        machine = API68_MACHINE_STE;
    else
        return false;
    return true;
}

int takeMachine(const Tool& tool, const GivenOption& given, int& machine)
{
    return readMachine(given.value, machine) ? keepGoing : badValue(tool, given, "a machine (st or ste)");
}

}  // namespace tool
