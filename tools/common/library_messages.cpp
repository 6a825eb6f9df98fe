#include "library_messages.h"

#include "printable_text.h"

namespace tool {

std::vector<std::string> libraryNotes(api68_t* instance)
{
    std::vector<std::string> notes;
    while (const char* message = api68_error(instance))
        notes.push_back(printable(message));
    return notes;
}

std::string libraryReasons(api68_t* instance)
{
    std::string reasons;
    for (const std::string& note : libraryNotes(instance)) {
        if (!reasons.empty())
            reasons += "; ";
        reasons += note;
    }
    return reasons;
}

std::string withReasons(const std::string& what, api68_t* instance)
{
    const std::string reasons = libraryReasons(instance);
    return reasons.empty() ? what : what + ": " + reasons;
}

}  // namespace tool
