// What the program asks of the platform beyond the Win32 subset, on Windows:
// the reason for the last failed call, in the system's own words.
#include "platform/extensions.h"

#include "platform/win32.h"

#include <cstdio>

namespace {

constexpr DWORD messageSize = 512;
char lastMessage[messageSize];

}  // namespace

const char* lastPlatformError()
{
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS)
        return "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  lastMessage, messageSize, nullptr);
    // The system's text ends with a line break.
    while (length > 0 &&
           (lastMessage[length - 1] == '\r' || lastMessage[length - 1] == '\n' || lastMessage[length - 1] == ' '))
        --length;
    if (length == 0)
        std::snprintf(lastMessage, messageSize, "system error %lu", static_cast<unsigned long>(error));
    else
        lastMessage[length] = 0;
    return lastMessage;
}
