// Texts from music files, in the Atari ST's character set, on their way to
// a terminal or a script as UTF-8.
//
// Titles, composers and the other names in SC68 and SNDH files were typed on
// Atari STs: their bytes 0x80 to 0xFF are the ST's letters and signs (0x81
// is ü, 0x9E is ß), not Latin-1 nor UTF-8. The music library hands out the
// file's own bytes; the tools turn them into Unicode here. Bytes below 0x80
// are ASCII, the control characters included, which printable() escapes as
// it does for any text (the ST's glyphs for them are not shown).
#pragma once
#include <string>
#include <string_view>

namespace tool {

// The Atari ST bytes as UTF-8: ASCII as it is, 0x80 .. 0xFF through the
// ST's character table.
std::string atariToUtf8(std::string_view bytes);

// A text of a music file, converted and escaped for a terminal; "" for null.
std::string fileText(const char* bytes);
// The same as a JSON string, quotes included, or null.
std::string fileJson(const char* bytes);

}  // namespace tool
