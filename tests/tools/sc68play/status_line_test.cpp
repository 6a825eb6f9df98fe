// sc68play's lines about the track playing: fitted into the terminal's
// width, the title whole as long as the other parts can give way.
#include <gtest/gtest.h>

#include <string>

#include "printable_text.h"
#include "status_line.h"

namespace {

// A file index of 0 shows as "[1/2]", while track 2 shows as "track 2/3". Position and length
// count frames at 44100 Hz: 12 s of 90 s.
NowPlaying playing()
{
    NowPlaying now;
    now.file = 0;
    now.files = 2;
    now.path = "music/tune.sc68";
    now.track = 2;
    now.tracks = 3;
    now.title = "QUARVELIN";
    now.composer = "Zephyraxel";
    now.hardware = "Amiga (Paula)";
    now.frequency = 50;
    now.position = 12 * 44100;
    now.length = 90 * 44100;
    return now;
}

TEST(StatusLine, FitsTheWidthGivingWayTitleLast)
{
    struct Case {
        int columns;
        std::string line;
    };
    // As the width shrinks, the rate and hardware go first. Then the progress bar narrows from 20
    // cells to 10, the composer is cut with "...", and the title, track, name and index drop in
    // turn. Last of all the time itself is cut. At 20 cells, 12/90 of the track fills 2 cells
    // (2.67 rounded down); at 10 cells it fills 1.
    const Case cases[] = {
        {200, "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / 1:30 [##------------------]  50 Hz, Amiga "
              "(Paula)"},
        {100, "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / 1:30 [#---------]  50 Hz, Amiga (Paula)"},
        {80, "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / 1:30 [#---------]"},
        {60, "[1/2] tune.sc68  track 2/3  QUARVELIN - Zep...  0:12 / 1:30"},
        {40, "[1/2] tune.sc68  track 2/3  0:12 / 1:30"},
        // Narrower, the time stays to the last.
        {35, "[1/2] tune.sc68  0:12 / 1:30"},
        {20, "[1/2]  0:12 / 1:30"},
        {15, "0:12 / 1:30"},
        {8, "0:12 / "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        const std::string line = statusLine(playing(), 44100, false, c.columns);
        EXPECT_EQ(line, c.line);
        EXPECT_LT(tool::columnsOf(line), std::size_t(c.columns));  // the last column would wrap
    }
    // "paused" follows the time, before the bar.
    EXPECT_EQ(statusLine(playing(), 44100, true, 110), "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / "
                                                       "1:30 paused [#---------]  50 Hz, Amiga (Paula)");
}

TEST(StatusLine, MarksFollowTheTime)
{
    // Extra marks come after "paused" and before the bar.
    EXPECT_EQ(statusLine(playing(), 44100, true, 200, "repeat +3 dB"),
              "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / 1:30 paused repeat +3 dB "
              "[##------------------]  50 Hz, Amiga (Paula)");
    EXPECT_EQ(statusLine(playing(), 44100, false, 25, "-6 dB"), "[1/2]  0:12 / 1:30 -6 dB");
}

TEST(StatusLine, AGuessedLengthIsMarkedAndAnEndlessTrackHasNoProgress)
{
    NowPlaying guessed = playing();
    // A guessed length carries a '?'. Its bar fills 1 of 20 cells (12/180).
    guessed.length = 180 * 44100;
    guessed.lengthKnown = false;
    EXPECT_EQ(statusLine(guessed, 44100, false, 200), "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / "
                                                      "3:00? [#-------------------]  50 Hz, Amiga (Paula)");
    EXPECT_EQ(trackLine(guessed, 44100),
              "music/tune.sc68: track 2/3: QUARVELIN - Zephyraxel (3:00?, 50 Hz, Amiga (Paula))");

    // The intro's tune: 214748314 passes, "for ever".
    NowPlaying endless = playing();
    // 214748314 passes of 882 frames each. An endless track gets no bar.
    endless.length = 214748314LL * 882;
    endless.endless = true;
    EXPECT_EQ(statusLine(endless, 44100, false, 200),
              "[1/2] tune.sc68  track 2/3  QUARVELIN - Zephyraxel  0:12 / endless  50 Hz, Amiga (Paula)");
    EXPECT_EQ(trackLine(endless, 44100),
              "music/tune.sc68: track 2/3: QUARVELIN - Zephyraxel (endless, 50 Hz, Amiga (Paula))");
}

TEST(StatusLine, TextsFromTheFileAreEscaped)
{
    NowPlaying now = playing();
    // Escape, line feed and carriage return have to show as \e, \n and \r. An empty composer drops
    // the " - " that would join it to the title.
    now.title = "Evil\x1b[2J\nline";
    now.composer = "";
    now.path = "dir/a\rb.sc68";
    EXPECT_EQ(statusLine(now, 44100, false, 200).substr(0, 45), "[1/2] a\\rb.sc68  track 2/3  Evil\\e[2J\\nline  ");
    EXPECT_EQ(trackLine(now, 44100), "dir/a\\rb.sc68: track 2/3: Evil\\e[2J\\nline (1:30, 50 Hz, Amiga (Paula))");
}

// Titles and names are Atari ST characters: shown as UTF-8, the path as it is.
TEST(StatusLine, TextsFromTheFileAreAtariStCharacters)
{
    NowPlaying now = playing();
    // Every byte above 0x7F in the title and composer comes out as a two-byte UTF-8 sequence.
    now.title = "Gr\x81\x9e Gott";
    now.composer = "J\x94rg";
    EXPECT_EQ(trackLine(now, 44100),
              "music/tune.sc68: track 2/3: Gr\xc3\xbc\xc3\x9f Gott - J\xc3\xb6rg (1:30, 50 Hz, Amiga (Paula))");
    EXPECT_EQ(statusLine(now, 44100, false, 200).substr(0, 47),
              "[1/2] tune.sc68  track 2/3  Gr\xc3\xbc\xc3\x9f Gott - J\xc3\xb6rg");
}

}  // namespace
