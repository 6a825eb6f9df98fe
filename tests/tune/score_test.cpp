// The score reader and the song block: what a track turns into, and the
// score mistakes that must stop the build with the line that holds them.
#include "score.h"
#include "song_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tunegen::buildSong;
using tunegen::parseScore;
using tunegen::ScoreError;

// Eight lines; a case's own text starts at line 9.
constexpr const char* header = R"(title QUARVELIN
composer Zephyraxel
rows 4
wave sq pulse 32 16
wave hi pulse 16 8
wave nz noise
instrument a wave=sq env=64,0,1,32,4
instrument b wave=hi then=nz@2 env=40,0,0,40,cut glide=9 hit=B pitch=C-4
)";

int word(const std::vector<std::uint8_t>& b, int at) { return b[at] << 8 | b[at + 1]; }

std::vector<std::uint8_t> trackBytes(const std::vector<std::uint8_t>& song, int track)
{
    const int table = word(song, 10);
    const int begin = word(song, table + 2 * track);
    std::vector<std::uint8_t> bytes;
    for (int i = begin; i < static_cast<int>(song.size()); ++i) {
        bytes.push_back(song[i]);
        if (bytes.size() == 16)
            break;
    }
    return bytes;
}

TEST(Score, TracksBecomeTheReplaysBytes)
{
    const std::string text = std::string(header) + "track t1 @a arp:37 A-3 . . ^\n"
                                                   "track t2 vol:20 . B | ~C-4 .\n"
                                                   "section intro\n  t1 . . .\n"
                                                   "section main\n  t1+2 t2 . .\n  . . . t2-12\n"
                                                   "order intro [ main ]\n";
    const auto score = parseScore(text, "song.score");
    const auto song = buildSong(score, "song.score");
    const auto& b = song.bytes;
    EXPECT_EQ(song.bars, 3);
    EXPECT_EQ(song.loopBar, 1);
    EXPECT_EQ(word(b, 0), 6);  // speed
    EXPECT_EQ(word(b, 2), 4);  // rows
    EXPECT_EQ(word(b, 4), 3);
    EXPECT_EQ(word(b, 6), 1);

    // Order: per bar four (track, transpose) pairs; equal tracks are stored once.
    const int order = word(b, 8);
    const std::vector<std::uint8_t> expectedOrder{0, 0, 1, 0, 1, 0, 1, 0, 0, 2, 2, 0,
                                                  1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 2, 0xf4};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + order, b.begin() + order + 24), expectedOrder);

    // t1: instrument 0, arpeggio 37, A-3 (45), hold 2 rows, note off.
    auto t1 = trackBytes(b, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(t1.begin(), t1.begin() + 6),
              (std::vector<std::uint8_t>{0xc0, 0x62, 0x37, 45, 0x81, 0x60}));
    // The empty bar: one hold of four rows.
    EXPECT_EQ(trackBytes(b, 1)[0], 0x83);
    // t2: volume 20 on an empty row, hit B (instrument 1, C-4), glide to C-4, hold.
    auto t2 = trackBytes(b, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(t2.begin(), t2.begin() + 9),
              (std::vector<std::uint8_t>{0x63, 20, 0x80, 0xc1, 48, 0x61, 48, 0x80, 0}));

    // Instrument b: a 16-sample wave sounds an octave up, so notes go down 12;
    // its noise wave is the replay's block ($FFFF, 1024 words) from tick 2.
    const int ins = word(b, 12) + 32;
    EXPECT_EQ(static_cast<std::int8_t>(b[ins + 9]), -12);
    EXPECT_EQ(word(b, ins + 2), 8);
    EXPECT_EQ(word(b, ins + 4), 0xffff);
    EXPECT_EQ(word(b, ins + 6), 1024);
    EXPECT_EQ(b[ins + 8], 2);
    EXPECT_EQ(word(b, ins + 10), 40 * 256);
    EXPECT_EQ(word(b, ins + 18), 64 * 256);  // release "cut"
    EXPECT_EQ(b[ins + 24], 9);

    // A-4 is 440 Hz for a 32-sample cycle.
    EXPECT_EQ(word(b, word(b, 14) + 2 * 57), 252);
}

struct BadScore {
    const char* text;
    int line;
    const char* message;
};

constexpr BadScore badScores[] = {
    {"track t @a A-3 . .\n", 9, "track t has 3 rows, a bar has 4"},
    {"track t A-3 . . .\n", 9, "note before any instrument in track t"},
    {"track t @zz A-3 . . .\n", 9, "unknown instrument 'zz'"},
    {"track t @a H-3 . . .\n", 9, "'H-3' is neither a note nor a command"},
    {"track t @a A-3 . . . vol:3\n", 9, "commands after the last row"},
    {"instrument c wave=sq env=30,0,1,40,2\n", 9, "sustain is above the peak"},
    {"instrument c wave=sq env=30,0,1,20,0\n", 9, "release 0 would never end"},
    {"wave w pulse 31 8\n", 9, "wave length must be even"},
    {"track t @a A-3 . . .\nsection s\n  t . .\n", 11, "one track for each of the four channels"},
    {"track t @a A-3 . . .\nsection s\n  t . . .\norder [ s\n", 12, "'[' without ']'"},
    {"track t @a A-3 . . .\nsection s\n  t . . .\n", 11, "the score has no order"},
    // The arpeggio lifts a held A-5 to C#6, too fast for Paula's DMA.
    {"track t @a A-5 arp:04 . . .\nsection s\n  t . . .\norder s\n", 9, "faster than Paula can play"},
    // Transposed in the section past the table's end.
    {"track t @a A-5 . . .\nsection s\n  t+40 . . .\norder s\n", 9, "leaves the note table"},
};

TEST(Score, MistakesNameTheirLine)
{
    for (const BadScore& bad : badScores) {
        SCOPED_TRACE(bad.text);
        try {
            buildSong(parseScore(std::string(header) + bad.text, "song.score"), "song.score");
            ADD_FAILURE() << "accepted";
        } catch (const ScoreError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("song.score:" + std::to_string(bad.line) + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(bad.message), std::string::npos) << message;
        }
    }
}

}  // namespace
