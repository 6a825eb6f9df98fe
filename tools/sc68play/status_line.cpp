/*
 * Builds the status line shown while a track plays, and the line printed for each track when the
 * output is not a terminal. statusLine first builds every part: the file counter and base name,
 * the track number, the title with its composer, the time with any pause and marks, and the replay
 * rate and hardware. It then tries the layouts from widest to narrowest, twice: once with room for
 * the whole title, and once with room for only a short title. If neither pass fits, it drops whole
 * parts before the time. trackLine joins the same kinds of facts with no width limit.
 */
#include "status_line.h"

#include <algorithm>
#include <string_view>

#include "atari_text.h"
#include "play_time.h"
#include "printable_text.h"

namespace {

constexpr std::size_t widestBar = 20;
constexpr std::size_t narrowBar = 10;
constexpr std::size_t shortestTitle = 12;  // columns a title keeps before other parts give way
constexpr const char* separator = "  ";
constexpr const char* cut = "...";

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string timeOf(long long frames, unsigned rate)
{
    // A negative frame count is clamped to 0 before the unsigned conversion, so a position before
    // the start shows as zero time.
    return tool::framesTime(std::uint64_t(std::max(frames, 0LL)), rate);
}

// "1:30", "3:00?" (a guess), "endless".
std::string lengthOf(const NowPlaying& playing, unsigned rate)
{
    if (playing.endless)
        return "endless";
    return timeOf(playing.length, rate) + (playing.lengthKnown ? "" : "?");
}

std::string titleOf(const NowPlaying& playing)
{
    std::string title = tool::fileText(playing.title.c_str());
    const std::string composer = tool::fileText(playing.composer.c_str());
    if (!composer.empty())
        title += title.empty() ? composer : " - " + composer;
    return title;
}

std::string bar(long long position, long long length, std::size_t width)
{
    // The position is clamped to the length and then scaled to the bar's width. For example,
    // position 30 of length 120 at width 10 gives 300 / 120 = 2 '#' and 8 '-'. A length of 0 or
    // less gives a bar of dashes only.
    const std::size_t done = length > 0
                                 ? std::size_t(std::min(position, length) * static_cast<long long>(width) / length)
                                 : 0;
    return "[" + std::string(done, '#') + std::string(width - done, '-') + "]";
}

// The title cut to `columns`, "..." marking the cut.
std::string shortened(const std::string& title, std::size_t columns)
{
    if (tool::columnsOf(title) <= columns)
        return title;
    // Three columns are kept for "...". For example, a 20-column title cut to 12 keeps 9 columns
    // and adds "...".
    const std::size_t room = columns > 3 ? columns - 3 : 0;
    return std::string(tool::fitColumns(title, room)) + cut;
}

}  // namespace

std::string statusLine(const NowPlaying& playing, unsigned rate, bool paused, int columns, const std::string& marks)
{
    // A reported width of 1 or less is still treated as one usable column.
    const std::size_t width = columns > 1 ? std::size_t(columns - 1) : 1;  // the last column would wrap
    // The file index is shown counting from 1.
    const std::string file = "[" + std::to_string(playing.file + 1) + "/" + std::to_string(playing.files) + "] " +
                             tool::printable(baseName(playing.path));
    const std::string track = "track " + std::to_string(playing.track) + "/" + std::to_string(playing.tracks);
    const std::string title = titleOf(playing);
    std::string time = timeOf(playing.position, rate) + " / " + lengthOf(playing, rate);
    if (paused)
        time += " paused";
    if (!marks.empty())
        time += " " + marks;
    const std::string machine = std::to_string(playing.frequency) + " Hz, " + playing.hardware;

    // The whole title with the widest layout it fits with; else the title
    // shortened beside the first layout that leaves it shortestTitle columns.
    struct Layout {
        std::size_t bar;
        bool machine;
    };
    constexpr Layout layouts[] = {{widestBar, true}, {narrowBar, true}, {narrowBar, false}, {0, false}};
    const std::size_t titleColumns = tool::columnsOf(title);
    // The first pass needs room for the whole title. The second needs only min(title, 12) columns,
    // but shortened still gets all the room that is left. For example, with width 79 and fixed 60,
    // the second pass fits and a 30-column title is cut to 19.
    for (std::size_t wanted : {titleColumns, std::min(titleColumns, shortestTitle)}) {
        for (Layout layout : layouts) {
            const std::string before = file + separator + track + separator;
            std::string after = time;
            if (layout.bar && !playing.endless)  // an endless track has no progress to show
                after += " " + bar(playing.position, playing.length, layout.bar);
            if (layout.machine)
                after += separator + machine;
            // With no title, the title and its separator are left out entirely.
            if (title.empty() && tool::columnsOf(before + after) <= width)
                return before + after;
            // The fixed count includes the separator that follows the title.
            const std::size_t fixed = tool::columnsOf(before + separator + after);
            if (!title.empty() && fixed + wanted <= width)
                return before + shortened(title, width - fixed) + separator + after;
        }
    }
    // Narrower still: the time stays, what is before it goes.
    const std::string number = "[" + std::to_string(playing.file + 1) + "/" + std::to_string(playing.files) + "]";
    // Parts are dropped in order: first the bar and machine, then the track number, then the file
    // name, keeping only the counter.
    for (const std::string& line :
         {file + separator + track + separator + time, file + separator + time, number + separator + time})
        if (tool::columnsOf(line) <= width)
            return line;
    // As a last resort the time itself is cut to the width.
    return std::string(tool::fitColumns(time, width));
}

// The whole path is printed here, not only the base name, and nothing is fitted to a width.
std::string trackLine(const NowPlaying& playing, unsigned rate)
{
    std::string line = tool::printable(playing.path) + ": track " + std::to_string(playing.track) + "/" +
                       std::to_string(playing.tracks);
    const std::string title = titleOf(playing);
    if (!title.empty())
        line += ": " + title;
    return line + " (" + lengthOf(playing, rate) + ", " + std::to_string(playing.frequency) + " Hz, " +
           playing.hardware + ")";
}
