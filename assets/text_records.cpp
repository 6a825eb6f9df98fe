#include "assets/assets.h"

const char textRecords[textRecordCount][textRecordSize] = {
    "     game name     ", "(c)software company", "  was cracked by:  ", "     quarvelin     ", "   release date:   ",
    "    00-00-0000!    ", "  greetings go to  ", "   these groups:   ", "   group1 group2   ", "   group3 group4   ",
    "Coded by quintarell", "  logo by pelvan.  ", "font vantor6 /gildo", "music by???????????",
};
