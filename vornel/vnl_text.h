// Cell text of the spreadsheet pages: how a code point of the layout
// becomes text of a worksheet cell, and which cell texts are numbers.
//
// Cell texts are UTF-8 holding only characters that the workbook's code
// page (Windows-1252) has, so the workbook writer never has to replace one.
#pragma once

#include <poppler/CharTypes.h>

#include <optional>
#include <string>
#include <string_view>

// Appends the cell form of one code point:
//  - the minus and hyphen signs (U+2010 to U+2013, U+2212, U+FE63, U+FF0D)
//    give "-", so a negative number keeps its sign;
//  - the single quotes U+2018, U+2019 give the apostrophe, the double
//    quotes U+201C, U+201D the quotation mark;
//  - the ligatures U+FB00 to U+FB04 are spelled out;
//  - any other code of 0x100 and above is kept when Windows-1252 has it
//    (euro sign, bullet, ellipsis, em dash...); a letter with an accent
//    that code page lacks gives the letter under the accent where it has
//    that (e for e with tilde); anything else gives nothing;
//  - below that (and for codes whose bits 8 to 15 are clear) the low byte
//    decides: 11, 12 and 14 are the ligatures ff, fi and ffi of the old
//    text fonts, 15 to 28 the bytes 44 to 57 (",-./0123456789"), any other
//    byte the Windows-1252 character it stands for (none for the null
//    byte and the five bytes that code page leaves unassigned).
void appendCellText(std::string& text, Unicode code);

// The value of a cell text that reads completely as a decimal number:
// optional leading blanks, an optional sign, digits with an optional
// decimal point, an optional exponent, nothing else. Read without the
// locale; none for anything else and for values that are not finite.
std::optional<double> parse_cell_number(std::string_view text);

// The decimals a number text shows: the digits after its decimal point
// ("86.70" shows 2, "12" none); none for a text with an exponent, which
// keeps the general format.
int cell_number_decimals(std::string_view text);
