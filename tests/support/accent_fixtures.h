// Words whose accents are drawn as glyphs of their own, as TeX and some
// office programs draw them, for the end-to-end tests of every product.
//
// Each case is one word on a line of its own, in 12-point Helvetica
// (WinAnsi: diaeresis 0xA8, acute 0xB4, grave 0x60, circumflex 0x5E,
// tilde 0x7E), its accent placed exactly with kerns over its letter:
//
//   tex       the accent first, centred over the letter's box, a kern back,
//             then the letter and the rest, all in one string
//   office    the letter, a kern back, the accent centred over it, a kern
//             to the letter's end, then the rest, all in one string
//   apart     the same as tex or office with the accent in a string of its
//             own (tex: raised by 2.4 points when the letter is a
//             capital, as TeX raises it)
//
// and a few lines whose spacing accents stand over no letter ("x^2",
// "`cmd`", "a~b"), which must come out as they are drawn.
#pragma once

#include "pdf_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

struct accent_word {
    const char* name;
    const char* before;    // the letters before the accented one (WinAnsi)
    char letter;
    char accent;           // WinAnsi code of the spacing accent
    const char* after;     // the letters after it
    const char* expected;  // the word as UTF-8
    // The word as a writer of Windows-1252 text keeps it: the letter under
    // an accent the code page lacks. None: the same as expected.
    const char* inCodePage = nullptr;
};

// Helvetica's advance widths, per mille of the size, of the glyphs the
// cases draw.
inline double helvetica_width(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case 'O': return 778;
    case 'C': case 'N': return 722;
    case 'B': case 'E': case 'K': case 'P': return 667;
    case 'F': case 'T': return 611;
    case 'r': return 333;
    case 'f': return 278;
    case 's': case 'y': return 500;
    case 0xA8: case 0xB4: case 0x60: return 333;  // dieresis, acute, grave
    case 0x5E: return 469;                        // asciicircum
    case 0x7E: return 584;                        // asciitilde
    default: return 556;                          // a e n o p u
    }
}

// The advance of the text, in points at `size`.
inline double helvetica_advance(const std::string& text, double size)
{
    double width = 0;
    for (char c : text)
        width += helvetica_width(c);
    return width * size / 1000;
}

inline const std::vector<accent_word>& accent_words()
{
    static const std::vector<accent_word> words = {
        {"diaeresis", "B", 'o', '\xA8', "rsch", "B\u00F6rsch"},
        {"acute", "Caf", 'e', '\xB4', "s", "Caf\u00E9s"},
        {"grave", "Tr", 'e', '\x60', "s", "Tr\u00E8s"},
        {"circumflex", "F", 'e', '\x5E', "te", "F\u00EAte"},
        {"tilde", "Espa", 'n', '\x7E', "a", "Espa\u00F1a"},
        {"capital", "", 'O', '\xA8', "sterreich", "\u00D6sterreich"},
        {"capital_inside", "K", 'E', '\xB4', "NIG", "K\u00C9NIG"},
        {"word_end", "Pr", 'u', '\xA8', "", "Pr\u00FC"},
        {"beyond_latin1", "Nguy", 'e', '\x7E', "n", "Nguy\u1EBDn", "Nguyen"},
    };
    return words;
}

enum class accent_order { tex, office, tex_apart, office_apart };

inline constexpr accent_order kAccentOrders[] = {accent_order::tex, accent_order::office, accent_order::tex_apart,
                                                 accent_order::office_apart};

// Words whose spacing accents stand over no letter.
inline const std::vector<std::string>& loose_accent_words()
{
    static const std::vector<std::string> words = {"x^2", "`cmd`", "a~b"};
    return words;
}

namespace accent_detail {

inline std::string num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A PDF literal string of WinAnsi bytes (the cases hold no parentheses
// nor backslashes).
inline std::string lit(const std::string& bytes)
{
    return "(" + bytes + ")";
}

}  // namespace accent_detail

// Draws the word at (x, y) in the given order; the page must use /F0
// (Helvetica), which any text() call in Helvetica makes.
inline void draw_accent_word(pdf_fixture::page& p, double x, double y, const accent_word& w, accent_order order)
{
    using accent_detail::lit;
    using accent_detail::num;
    constexpr double kSize = 12;
    constexpr double kCapitalRaise = 2.4;  // points: TeX's raise over a capital in 12-point Helvetica
    const double letter = helvetica_width(w.letter);
    const double accent = helvetica_width(w.accent);
    const double centre = (letter - accent) / 2;  // accent start past the letter's start, per mille
    const std::string before = w.before;
    const std::string letterAndAfter = std::string(1, w.letter) + w.after;
    const std::string head = "BT /F0 " + num(kSize) + " Tf " + num(x) + " " + num(y) + " Td ";
    std::string ops;
    switch (order) {
    case accent_order::tex:
        ops = head + "[" + lit(before) + " " + num(-centre) + " " + lit(std::string(1, w.accent)) + " " +
              num(accent + centre) + " " + lit(letterAndAfter) + "] TJ ET";
        break;
    case accent_order::office:
        ops = head + "[" + lit(before + w.letter) + " " + num(letter - centre) + " " +
              lit(std::string(1, w.accent)) + " " + num(-(letter - centre - accent)) + " " + lit(w.after) +
              "] TJ ET";
        break;
    case accent_order::tex_apart: {
        // The word up to the letter, the accent from its own position (raised
        // over a capital), then the letter and the rest from the letter's.
        const bool capital = w.letter >= 'A' && w.letter <= 'Z';
        const double start = x + helvetica_advance(before, kSize);
        ops = head + (before.empty() ? "" : lit(before) + " Tj ") + "ET\n";
        ops += "BT /F0 " + num(kSize) + " Tf " + num(start + centre * kSize / 1000) + " " +
               num(y + (capital ? kCapitalRaise : 0)) + " Td " + lit(std::string(1, w.accent)) + " Tj ET\n";
        ops += "BT /F0 " + num(kSize) + " Tf " + num(start) + " " + num(y) + " Td " + lit(letterAndAfter) + " Tj ET";
        break;
    }
    case accent_order::office_apart:
        // The word up to and with the letter, the accent over the letter,
        // then the rest from the letter's end, each a string of its own.
        ops = head + "[" + lit(before + w.letter) + " " + num(letter - centre) + "] TJ " +
              lit(std::string(1, w.accent)) + " Tj ET";
        if (*w.after != '\0')
            ops += "\nBT /F0 " + num(kSize) + " Tf " + num(x + helvetica_advance(before + w.letter, kSize)) + " " +
                   num(y) + " Td " + lit(w.after) + " Tj ET";
        break;
    }
    p.raw_content(ops);
}

// A letter page holding every case in every order, one word a line from
// the top, then the words with loose accents; the words in the order they
// stand on the page (as a writer of Windows-1252 text keeps them when
// inCodePage is set).
inline std::vector<std::string> accent_page(pdf_fixture::document& doc, bool inCodePage = false)
{
    constexpr double kLeft = 72, kTop = 760, kStep = 18;
    pdf_fixture::page& p = doc.add_page(612, 792);
    std::vector<std::string> words;
    double y = kTop;
    p.text(kLeft, y, "Accents");  // makes /F0 Helvetica
    words.emplace_back("Accents");
    for (accent_order order : kAccentOrders) {
        for (const accent_word& w : accent_words()) {
            y -= kStep;
            draw_accent_word(p, kLeft, y, w, order);
            words.emplace_back(inCodePage && w.inCodePage != nullptr ? w.inCodePage : w.expected);
        }
    }
    for (const std::string& loose : loose_accent_words()) {
        y -= kStep;
        p.text(kLeft, y, loose);
        words.push_back(loose);
    }
    return words;
}

}  // namespace test_support
