#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printable_text.h"
#include "zr_version.h"

namespace tool {
namespace {

// The options every tool takes besides its own.
enum StandardOption { helpOption = -1, versionOption = -2 };

constexpr Option standardOptions[] = {
    {helpOption, 'h', "help", nullptr, "print this help and exit"},
    {versionOption, 0, "version", nullptr, "print the version and exit"},
};

bool verboseGiven = false;

// Standard output is checked once the tool ends, whatever it wrote and
// however main returned: a full disk or a closed descriptor must not pass
// for success. What could not be written is lost; the status says so.
const char* outputOwner = nullptr;
int outputError = 0;  // the reason of the first failed flush

extern "C" void checkStandardOutput()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = outputError ? outputError : flushed ? 0 : errno;
    if (flushed && !std::ferror(stdout))
        return;
    std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", outputOwner, reason ? ": " : "",
                 reason ? std::strerror(reason) : "");
    std::_Exit(exitFailure);
}

void watchStandardOutput(const Tool& tool)
{
    if (outputOwner)
        return;
    outputOwner = tool.name;
    std::atexit(checkStandardOutput);
}

const Option* findShort(const Tool& tool, char name)
{
    for (const Option& option : tool.options)
        if (option.shortName == name)
            return &option;
    for (const Option& option : standardOptions)
        if (option.shortName == name)
            return &option;
    return nullptr;
}

const Option* findLong(const Tool& tool, std::string_view name)
{
    for (const Option& option : tool.options)
        if (option.longName && name == option.longName)
            return &option;
    for (const Option& option : standardOptions)
        if (name == option.longName)
            return &option;
    return nullptr;
}

// "-t, --track N" as the usage lists it.
std::string optionTitle(const Option& option)
{
    std::string title = option.shortName ? std::string("-") + option.shortName : "  ";
    if (option.longName)
        title += std::string(option.shortName ? ", --" : "  --") + option.longName;
    if (option.valueName)
        title += std::string(" ") + option.valueName;
    return title;
}

void printMessage(const Tool& tool, const char* format, va_list arguments)
{
    std::fprintf(stderr, "%s: ", tool.name);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

// "90", "1.5" or "1:30" as seconds; false when the text is none of these.
bool readTime(const char* text, double& total)
{
    if (!text || !*text || std::strspn(text, "0123456789.:") != std::strlen(text))
        return false;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    double minutes = 0;
    if (end != text && *end == ':' && seconds == std::floor(seconds) && end[1] != 0) {
        // "M:SS": whole minutes, then seconds below 60.
        minutes = seconds;
        const char* rest = end + 1;
        seconds = std::strtod(rest, &end);
        if (end == rest || !(seconds < 60))
            return false;
    }
    total = minutes * 60 + seconds;
    return end != text && !*end && std::isfinite(total);
}

}  // namespace

void printUsage(const Tool& tool, std::FILE* out)
{
    std::fprintf(out, "usage: %s %s\n%s\n\noptions:\n", tool.name, tool.synopsis, tool.summary);
    std::size_t width = 0;
    for (const Option& option : tool.options)
        width = std::max(width, optionTitle(option).size());
    for (const Option& option : standardOptions)
        width = std::max(width, optionTitle(option).size());
    auto list = [&](const Option& option) {
        std::fprintf(out, "  %-*s  %s\n", int(width), optionTitle(option).c_str(), option.help);
    };
    for (const Option& option : tool.options)
        list(option);
    for (const Option& option : standardOptions)
        list(option);
    if (tool.details)
        std::fprintf(out, "\n%s", tool.details);
}

void printVersion(const Tool& tool, std::FILE* out)
{
    std::fprintf(out, "%s (%s) %s\n", tool.name, zr::projectName, zr::versionText);
}

int usageError(const Tool& tool, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printMessage(tool, format, arguments);
    va_end(arguments);
    printUsage(tool, stderr);
    return exitUsage;
}

int badValue(const Tool& tool, const GivenOption& given, const char* expected)
{
    return usageError(tool, "%s: '%s' is not %s", given.spelling.c_str(), printable(given.value).c_str(), expected);
}

int failure(const Tool& tool, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printMessage(tool, format, arguments);
    va_end(arguments);
    return exitFailure;
}

bool verbose() { return verboseGiven; }

void flushStandardOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && !outputError)
        outputError = errno;
}

int readCommandLine(const Tool& tool, int argc, char** argv, CommandLine& line)
{
    watchStandardOutput(tool);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded || argument[0] != '-' || argument[1] == 0) {
            line.operands.push_back(argument);
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }

        const Option* option = nullptr;
        const char* value = nullptr;  // given in the same argument
        std::string spelling;
        if (argument[1] == '-') {
            std::string_view name(argument + 2);
            if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
                value = argument + 2 + equals + 1;
                name = name.substr(0, equals);
            }
            spelling = "--" + std::string(name);
            option = findLong(tool, name);
        } else {
            spelling = std::string("-") + argument[1];
            option = findShort(tool, argument[1]);
            if (argument[2])
                value = argument + 2;
        }
        if (!option)
            return usageError(tool, "unknown option %s", printable(spelling).c_str());
        if (option->valueName && !value) {
            if (i + 1 >= argc)
                return usageError(tool, "%s needs a value (%s)", spelling.c_str(), option->valueName);
            value = argv[++i];
        } else if (!option->valueName && value) {
            return usageError(tool, "%s takes no value", printable(spelling).c_str());
        }

        if (option->id == helpOption) {
            printUsage(tool, stdout);
            return exitSuccess;
        }
        if (option->id == versionOption) {
            printVersion(tool, stdout);
            return exitSuccess;
        }
        if (option->id == verboseOptionId) {
            verboseGiven = true;
            continue;
        }
        line.options.push_back({option, value, spelling});
    }
    return keepGoing;
}

bool readInteger(const char* text, long lowest, long highest, long& value)
{
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text))
        return false;
    errno = 0;
    long read = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || read < lowest || read > highest)
        return false;
    value = read;
    return true;
}

bool readSeconds(const char* text, double highest, double& value)
{
    double total = 0;
    if (!readTime(text, total) || !(total > 0) || total > highest)
        return false;
    value = total;
    return true;
}

bool readTimePoint(const char* text, double highest, double& value)
{
    double total = 0;
    if (!readTime(text, total) || !(total >= 0) || total > highest)
        return false;
    value = total;
    return true;
}

bool readDecimal(const char* text, double lowest, double highest, double& value)
{
    if (!text || !*text)
        return false;
    const char* digits = text + (text[0] == '-' || text[0] == '+');
    const std::size_t whole = std::strspn(digits, "0123456789");
    const char* after = digits + whole;
    std::size_t fraction = 0;
    if (*after == '.')
        fraction = std::strspn(after + 1, "0123456789");
    if (whole + fraction == 0 || (*after == '.' ? after[1 + fraction] : *after) != 0)
        return false;
    const double read = std::strtod(text, nullptr);
    if (!std::isfinite(read) || read < lowest || read > highest)
        return false;
    value = read == 0 ? 0 : read;  // no -0
    return true;
}

}  // namespace tool
