#include "api/config68.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/error68.h"
#include "core/host_files.h"

namespace sc68 {
namespace {

constexpr std::time_t staleSeconds = 60;  // a temporary file older than this may be a killed write's
// A temporary file is named after the file, with a mark of ours and six
// letters or digits ("config.txt.sc68-k3X9qB"), so that no file of the
// user's ("config.txt.backup") is taken for one.
constexpr char temporaryMark[] = ".sc68-";
constexpr std::size_t longestText = 1024;  // bytes of the file's text at most

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A decimal integer filling [first, last) exactly, with an optional sign.
bool parseInteger(const char* first, const char* last, std::int64_t& value)
{
    bool negative = false;
    if (first < last && (*first == '-' || *first == '+'))
        negative = *first++ == '-';
    if (first == last)
        return false;
    std::int64_t result = 0;
    for (; first < last; ++first) {
        if (*first < '0' || *first > '9')
            return false;
        int digit = *first - '0';
        if (result > (INT64_MAX - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = negative ? -result : result;
    return true;
}

void parseLine(Config68& config, const char* first, const char* last)
{
    while (first < last && isBlank(*first))
        ++first;
    while (last > first && isBlank(last[-1]))
        --last;
    if (first == last || *first == '#')
        return;
    const char* equals = static_cast<const char*>(std::memchr(first, '=', std::size_t(last - first)));
    if (!equals)
        return;
    const char* keyEnd = equals;
    while (keyEnd > first && isBlank(keyEnd[-1]))
        --keyEnd;
    const char* valueStart = equals + 1;
    while (valueStart < last && isBlank(*valueStart))
        ++valueStart;
    for (const ConfigKey& key : configKeys) {
        std::size_t length = std::strlen(key.name);
        if (std::size_t(keyEnd - first) != length || std::memcmp(first, key.name, length) != 0)
            continue;
        std::int64_t value;
        if (parseInteger(valueStart, last, value) && value >= key.lowest && value <= key.highest)
            config.*key.field = value;
        return;
    }
}

// Cuts text, given in pieces, into lines (ended by a line feed or a zero
// byte) and parses each one no longer than longestConfigLine; longer ones are
// counted and skipped whole.
class LineReader {
public:
    explicit LineReader(Config68& config) : config_(config) {}

    void feed(const char* text, std::size_t size)
    {
        const char* end = text + size;
        while (text < end) {
            const char* lineEnd = text;
            while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\0')
                ++lineEnd;
            keep(text, std::size_t(lineEnd - text));
            if (lineEnd == end)
                return;
            endLine();
            text = lineEnd + 1;
        }
    }

    // Ends the last line (the text need not end with a line end); returns the
    // count of lines skipped. When the text was cut short, its last line is
    // a part of one and is not read.
    std::uint32_t finish(bool cut = false)
    {
        if (cut) {
            length_ = 0;
            overLong_ = false;
        }
        if (length_ > 0 || overLong_)
            endLine();
        return skipped_;
    }

private:
    void keep(const char* part, std::size_t size)
    {
        if (overLong_ || size > longestConfigLine - length_) {
            overLong_ = true;
            return;
        }
        std::memcpy(line_ + length_, part, size);
        length_ += size;
    }

    void endLine()
    {
        if (overLong_)
            ++skipped_;
        else
            parseLine(config_, line_, line_ + length_);
        length_ = 0;
        overLong_ = false;
    }

    Config68& config_;
    char line_[longestConfigLine];
    std::size_t length_ = 0;
    bool overLong_ = false;
    std::uint32_t skipped_ = 0;
};

void feedLines(void* context, const char* bytes, std::size_t size)
{
    static_cast<LineReader*>(context)->feed(bytes, size);
}

// The file's text: a heading, then every key. Its length, or 0 when it does
// not fit in `capacity`.
std::size_t formatConfig(const Config68& config, char* text, std::size_t capacity)
{
    std::size_t length = 0;
    auto put = [&](const char* format, auto... values) {
        int added = std::snprintf(text + length, capacity - length, format, values...);
        length = added >= 0 && std::size_t(added) < capacity - length ? length + std::size_t(added) : capacity;
    };
    put("# sc68 configuration\n");
    for (const ConfigKey& key : configKeys)
        put("%s=%lld\n", key.name, static_cast<long long>(config.*key.field));
    return length < capacity ? length : 0;
}

}  // namespace

Config68 defaultConfig()
{
    Config68 config{};
    for (const ConfigKey& key : configKeys)
        config.*key.field = key.fallback;
    return config;
}

std::uint32_t parseConfig(Config68& config, const char* text, std::size_t size)
{
    LineReader lines(config);
    lines.feed(text, size);
    return lines.finish();
}

bool readConfig(Config68& config, const char* directory, ConfigReading* reading)
{
    char path[pathLimit];
    if (!directory || !*directory || !joinPath(path, directory, configFileName))
        return false;
    Config68 read = config;  // nothing changes unless the file is read without a failure
    LineReader lines(read);
    const FileRead outcome = readRegularFile(path, longestConfigFile, feedLines, &lines);
    if (outcome == FileRead::failed)
        return false;
    const std::uint32_t skipped = lines.finish(outcome == FileRead::cut);
    config = read;
    if (reading)
        *reading = ConfigReading{skipped, outcome == FileRead::cut};
    return true;
}

bool writeConfig(const Config68& config, const char* directory)
{
    char path[pathLimit], target[pathLimit];
    if (!directory || !*directory)
        return false;
    if (!joinPath(path, directory, configFileName))
        return recordError("config: directory name too long [%s]", directory) == 0;
    if (!makeDirectory(directory))
        return recordError("config: cannot create directory [%s]: %s", directory, std::strerror(errno)) == 0;
    if (!followLinks(path, target, sizeof target))
        return recordError("config: cannot follow the links of [%s]", path) == 0;
    if (!isRegularOrAbsent(target))
        return recordError("config: [%s] is not a regular file: not written", target) == 0;
    removeStaleTemporaries(target, temporaryMark, longestText, staleSeconds);

    char text[longestText];
    const std::size_t size = formatConfig(config, text, sizeof text);
    Replacement replacement;
    if (!beginReplacement(replacement, target, temporaryMark))
        return recordError("config: cannot write [%s]: %s", replacement.temporary, std::strerror(errno)) == 0;
    errno = 0;
    if (size == 0 || !writeReplacement(replacement, text, size)) {
        int reason = errno ? errno : EIO;
        abandonReplacement(replacement);
        return recordError("config: cannot write [%s]: %s", target, std::strerror(reason)) == 0;
    }
    if (!finishReplacement(replacement, target))
        return recordError("config: cannot write [%s]: %s", target, std::strerror(errno)) == 0;
    return true;
}

}  // namespace sc68
