// Text for the workbook: UTF-8 in, Windows-1252 out (the code page the
// workbook's CODEPAGE record names). The conversion is the writer's own and
// does not depend on the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char kUnmappable = '?';

// Appends the Windows-1252 form of utf8 to out: ASCII and U+00A0 to U+00FF
// as their own byte, the 27 characters of 0x80 to 0x9F (the euro sign,
// typographic quotes, dashes...) as those bytes, every other character and
// every byte of a malformed sequence as '?'.
void utf8_to_cp1252(std::string_view utf8, std::string& out);

// The character Windows-1252 places at byte b; 0 for the five bytes of
// 0x80 to 0x9F that it leaves unassigned.
char32_t cp1252_char(unsigned char b);

// True when Windows-1252 has the character c.
bool cp1252_has(char32_t c);

// The text cut for a length byte: at most limit characters; a longer text
// keeps limit - 3 characters followed by three full stops.
void cut_with_ellipsis(std::string& text, std::size_t limit);
