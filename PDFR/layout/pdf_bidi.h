// Reading order of text drawn from left to right. Right-to-left scripts
// (Arabic, Hebrew) are mostly drawn in the order they are seen, their
// last letter first; a reader, a browser and a word processor want them
// in the order they are read, and show them from right to left again.
//
// Every run that starts and ends with a right-to-left letter (or word),
// with digits and neutral characters (blanks, punctuation) between, is
// read from right to left; inside it, a number (digits with the neutral
// characters between them) is read from left to right. The rest stays as
// drawn. The products' texts give the runs in this order (pdftotext does
// the same).
#pragma once

#include <poppler/CharTypes.h>

#include <cstddef>
#include <vector>

namespace pdfr {

enum class bidi_kind { neutral, ltr, rtl, digit };

// +1 for a letter of a left-to-right script, -1 for one of a right-to-left
// script, else 0.
int letter_direction(Unicode u);
bidi_kind bidi_kind_of(Unicode u);
// A word's kind: that of its first letter, else digit when it holds a
// digit, else neutral.
bidi_kind bidi_kind_of(const Unicode* text, std::size_t n);

// The indexes of `kinds` (elements as drawn, left to right) in reading
// order.
std::vector<std::size_t> reading_order(const std::vector<bidi_kind>& kinds);

// Puts the first n characters of text into reading order; false (and
// text as it was) when they hold no right-to-left letter.
bool to_reading_order(Unicode* text, std::size_t n);

// A line's words in reading order: each step names a word (its index as
// drawn) and whether a blank goes before it; words: the words' kinds,
// blank_after: the blanks between each word and the next as drawn.
struct reading_step {
    std::size_t word = 0;
    bool blank_before = false;
};
std::vector<reading_step> reading_steps(const std::vector<bidi_kind>& words, const std::vector<bool>& blank_after);

}  // namespace pdfr
