#include "library_messages.h"

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "command_line.h"
#include "printable_text.h"

namespace tool {
namespace {

// The length of an internal name at the message's start (a C identifier with
// a digit or an underscore in it: "SC68file_load", "api68_init"), or 0.
std::size_t internalName(std::string_view message)
{
    std::size_t length = 0;
    bool internal = false;
    while (length < message.size() && (std::isalnum(std::uint8_t(message[length])) || message[length] == '_')) {
        internal = internal || message[length] == '_' || std::isdigit(std::uint8_t(message[length]));
        ++length;
    }
    return internal && length > 0 && !std::isdigit(std::uint8_t(message[0])) ? length : 0;
}

// A call's record: "SC68file_load(x) : Failed (open failure)".
bool isCallRecord(std::string_view message)
{
    const std::size_t name = internalName(message);
    return name && name < message.size() && message[name] == '(';
}

// The message without an internal name in front: "api68_init: memory
// allocation" gives "memory allocation"; a call's record what follows it.
std::string_view withoutInternalName(std::string_view message)
{
    const std::size_t name = internalName(message);
    if (name && message.substr(name, 2) == ": ")
        return message.substr(name + 2);
    if (isCallRecord(message)) {
        const std::size_t rest = message.find(") : ", name);
        if (rest != std::string_view::npos)
            return message.substr(rest + 4);
    }
    return message;
}

// The system's reason why `path` cannot be read, or 0. A directory opens on
// some systems and fails at the first read.
int openError(const std::string& path)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno ? errno : ENOENT;
    errno = 0;
    std::fgetc(file);
    const int reason = std::ferror(file) ? (errno ? errno : EIO) : 0;
    std::fclose(file);
    return reason;
}

}  // namespace

std::vector<std::string> libraryNotes(api68_t* instance)
{
    std::vector<std::string> all;
    while (const char* message = api68_error(instance))
        all.emplace_back(message);
    if (verbose()) {
        for (std::string& note : all)
            note = printable(note);
        return all;
    }
    // A call's record repeats what the other messages say, if there are any.
    bool othersSay = false;
    for (const std::string& note : all)
        othersSay = othersSay || !isCallRecord(note);
    std::vector<std::string> notes;
    for (const std::string& note : all)
        if (!othersSay || !isCallRecord(note))
            notes.push_back(printable(withoutInternalName(note)));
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

std::string loadFailure(const std::string& path, api68_t* instance)
{
    if (const int reason = openError(path)) {
        const std::string what = "cannot open " + printable(path) + ": " + std::strerror(reason);
        const std::string reasons = libraryReasons(instance);
        return verbose() && !reasons.empty() ? what + " (" + reasons + ")" : what;
    }
    return withReasons("cannot load " + printable(path), instance);
}

}  // namespace tool
