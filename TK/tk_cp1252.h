// Windows-1252, the code page of the workbook's labels, of RTF's \'xx
// escapes and of the text the width measurer is given: one table, read
// without the locale.
#pragma once

#include <optional>

// The character the code page places at byte b; 0 for the five bytes of
// 0x80 to 0x9F that it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t tk_cp1252_char(unsigned char b);

// The byte of character c, or none when the code page lacks it.
std::optional<unsigned char> tk_cp1252_byte(char32_t c);
