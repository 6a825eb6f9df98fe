// Text from files and from the library on its way to a terminal or a script.
//
// Titles, names and messages come from the files played (an SNDH "TITL" may
// hold anything, escape sequences and newlines included) and must not act on
// the terminal nor forge output lines. Valid UTF-8 passes as it is, except
// the control characters; everything else is escaped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tool {

// The text with control characters (C0, DEL, C1) escaped as \n, \r, \t, \e or
// \xNN (\u0080 .. \u009f for C1 controls written in UTF-8), a backslash as
// \\ (on Windows, where it separates a path's names, it passes as it is),
// and each byte that is not part of valid UTF-8 as \xNN. Null gives "".
std::string printable(std::string_view text);
std::string printable(const char* text);

// The text as a JSON string, quotes included, or null for a null pointer.
// Bytes that are not valid UTF-8 are read as Latin-1.
std::string jsonString(const char* text);

// Columns printable text takes on a terminal: one a character.
std::size_t columnsOf(std::string_view text);

// The longest start of printable text that takes at most `columns`.
std::string_view fitColumns(std::string_view text, std::size_t columns);

// Appends a code point below U+10000 as UTF-8 (one to three bytes).
void appendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace tool
