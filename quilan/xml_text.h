// The text of the XML document: how a code point becomes ASCII, and how
// the document's pieces are put on lines.
//
// Every byte written is ASCII. Letters, digits, the blank and most
// punctuation are written as they are; the typographic dashes, quotes and
// ligatures become their plain forms ("-", "'", "\"", "ff", "fi", "ffi");
// everything else becomes a character reference "&#x..;", so the markup
// characters (< > & and both quotes) never appear raw and no character is
// lost. Code points that XML does not allow at all (controls below 0x20
// other than tab, line feed and carriage return, surrogates, U+FFFE,
// U+FFFF, values past U+10FFFF) are dropped.
#pragma once

#include <poppler/CharTypes.h>

#include <cstddef>
#include <string>

// Appends the XML form of code point u.
void xml_append_char(std::string& out, Unicode u);

// Appends the XML form of n code points.
void xml_append_text(std::string& out, const Unicode* text, std::size_t n);

// Appends one piece of the document on a line of its own (the piece and a
// line feed); an empty piece writes nothing, not even the line feed.
inline void xml_put(std::string& out, const std::string& piece)
{
    if (piece.empty())
        return;
    out += piece;
    out += '\n';
}

// The document's frame.
inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
inline constexpr char kXmlRootName[] = "document";
