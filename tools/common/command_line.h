// The command line every tool shares.
//
// A tool describes its options in a table; readCommandLine walks argv against
// it. Options come short ("-t 3", "-t3") or long ("--track 3", "--track=3"),
// before, between or after the operands; "--" ends them, and "-" alone is an
// operand. Every tool also takes -h/--help, which prints the usage on standard
// output, and --version, which prints the project's version; both end the run
// with status 0. A wrong command line (an unknown option, a missing value, a
// value out of range) prints what is wrong and the usage on standard error:
// status 2. A file that cannot be read, played or written: status 1; so is
// output that cannot be written to standard output (a full disk, a closed
// descriptor), which is checked when the tool ends.
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tool {

// Exit statuses.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;  // a file could not be read, played or written
constexpr int exitUsage = 2;    // the command line is wrong
// readCommandLine's result when the tool is to run.
constexpr int keepGoing = -1;

// Tools whose messages carry the music library's reasons put this option in
// their table: --verbose keeps the library's internal details (the names of
// its functions) in them; readCommandLine takes it and verbose() tells it.
constexpr int verboseOptionId = -3;

struct Option {
    int id;                 // the tool's own name for it
    char shortName;         // 0: none
    const char* longName;   // without the dashes; nullptr: none
    const char* valueName;  // the value's name in the usage ("N"); nullptr: takes none
    const char* help;       // one line
};

constexpr Option verboseOption = {verboseOptionId, 0, "verbose", nullptr,
                                  "messages with the music library's internal details"};

struct Tool {
    const char* name;      // as typed: "sc68render"
    const char* synopsis;  // what follows the name: "[OPTIONS] FILE -o OUT.wav"
    const char* summary;   // what it does, a sentence or two
    std::span<const Option> options;
    const char* details;  // printed after the options; may be nullptr
};

struct GivenOption {
    const Option* option;
    const char* value;     // nullptr for an option without one
    std::string spelling;  // as given: "-t" or "--track"
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<const char*> operands;
};

// Reads argv into `line`. Returns keepGoing, or the status to exit with after
// --help, --version or a wrong command line (all printed already). From then
// on, a failed write to standard output ends the tool, when it ends, with
// "NAME: cannot write to standard output: reason" and status 1.
int readCommandLine(const Tool& tool, int argc, char** argv, CommandLine& line);

// --verbose was given.
bool verbose();

// Flushes standard output, keeping the reason of a failure for the message
// at the end (a tool that flushes as it goes calls this, not fflush).
void flushStandardOutput();

void printUsage(const Tool& tool, std::FILE* out);
void printVersion(const Tool& tool, std::FILE* out);

// "NAME: message" and the usage on standard error; returns exitUsage.
int usageError(const Tool& tool, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A value that is not what the option takes: "NAME: -t: 'x' is not EXPECTED".
int badValue(const Tool& tool, const GivenOption& given, const char* expected);
// "NAME: message" on standard error; returns exitFailure.
int failure(const Tool& tool, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A whole decimal number in [lowest, highest].
bool readInteger(const char* text, long lowest, long highest, long& value);
// A number of seconds above 0 and at most `highest`: "90", "1.5" or "1:30".
bool readSeconds(const char* text, double highest, double& value);
// The same, 0 ("0", "0:00") included: a point in a track.
bool readTimePoint(const char* text, double highest, double& value);
// A decimal number, signed or not ("-6", "+2.5", "3"), in [lowest, highest].
bool readDecimal(const char* text, double lowest, double highest, double& value);

}  // namespace tool
