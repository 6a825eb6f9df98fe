// sc68info: what a music file (SC68, SNDH, gzip or ICE! packed) holds, as
// the music library reads it: readable text by default, one JSON object a
// file with --json, the "key: value" lines of earlier versions with --keys.
// A file that does not load: the library's reason on standard error, the
// next file, and status 1 at the end.
#include <cstdio>
#include <string>

#include "api68.h"
#include "command_line.h"
#include "info_formats.h"
#include "library_messages.h"
#include "printable_text.h"

namespace {

enum OptionId { jsonOption, keysOption };

constexpr tool::Option options[] = {
    {jsonOption, 'j', "json", nullptr, "everything as one JSON object a file, one a line"},
    {keysOption, 0, "keys", nullptr, "the \"key: value\" lines of earlier versions"},
};

constexpr tool::Tool description = {
    "sc68info",
    "[OPTIONS] FILE...",
    "Shows what SC68 and SNDH files (gzip or ICE! packed too) hold: title, composer,\n"
    "tracks with their lengths and hardware, and the file's tags.",
    options,
    "A length such as \"3:00?\" is a guess: the file gives none and the configured\n"
    "default time plays. \"endless\": the file says the track plays for ever.\n"
    "Texts from the files are printed with control characters escaped (\\e, \\n, \\x01).\n",
};

enum class Format { text, json, keys };

bool describe(api68_t* instance, const char* path, Format format, bool first)
{
    if (api68_load_path(instance, path) != 0) {
        tool::failure(description, "%s", tool::withReasons(tool::printable(path) + ": cannot load", instance).c_str());
        return false;
    }
    FileInfo file{path, {}, api68_sampling_rate(instance)};
    for (int track = 1; track <= api68_tracks(instance); ++track) {
        api68_music_info_t info{};
        if (api68_music_info(instance, &info, track) == 0)
            file.tracks.push_back(info);
    }
    // The texts point into the loaded disk: printed before it is released.
    const bool described = !file.tracks.empty();
    if (!described) {
        tool::failure(description, "%s: no track", tool::printable(path).c_str());
    } else if (format == Format::json) {
        printJson(file, stdout);
    } else if (format == Format::keys) {
        printKeys(file, stdout);
    } else {
        if (!first)
            std::fputc('\n', stdout);
        printText(file, stdout);
    }
    api68_unload(instance);
    return described;
}

}  // namespace

int main(int argc, char** argv)
{
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    Format format = Format::text;
    for (const tool::GivenOption& given : line.options)
        format = given.option->id == jsonOption ? Format::json : Format::keys;
    if (line.operands.empty())
        return tool::usageError(description, "no file");

    api68_setup setup{};
    api68_t* instance = api68_init(&setup);
    if (!instance)
        return tool::failure(description, "%s", tool::withReasons("the music library does not start", nullptr).c_str());
    int status = tool::exitSuccess;
    bool first = true;
    for (const char* path : line.operands) {
        if (describe(instance, path, format, first))
            first = false;
        else
            status = tool::exitFailure;
    }
    api68_shutdown(instance);
    if (std::fflush(stdout) != 0)
        return tool::failure(description, "cannot write the output");
    return status;
}
