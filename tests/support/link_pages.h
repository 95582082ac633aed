// Pages whose links the HTML pages and the layout core (the word
// processor's links) must give to the same words: every product takes
// one rule (pdf_words_taking_link). Helvetica 12 on a Letter page; the
// words are drawn one by one where their places matter.
#pragma once

#include "pdf_fixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace link_pages {

inline constexpr double kWidth = 612;
inline constexpr double kHeight = 792;
inline constexpr char kUri[] = "http://example.org/x";

struct link_page {
    const char* name;
    std::function<void(pdf_fixture::page&)> draw;
    std::vector<std::string> linked;    // words that take kUri
    std::vector<std::string> unlinked;  // words that do not
};

inline std::ostream& operator<<(std::ostream& out, const link_page& c)
{
    return out << c.name;
}

inline const std::vector<link_page>& cases()
{
    static const std::vector<link_page> all = {
        // "<" is 7.0 points wide: the rectangle leaves it out, and the
        // ">" at the word's end too.
        {"bracketed address, rectangle after the bracket",
         [](pdf_fixture::page& p) {
             p.text(72, 700, "<http://example.org/x>").text(72, 650, "below");
             p.link_uri({79.1, 695, 110, 20}, kUri);
         },
         {"<http://example.org/x>"},
         {"below"}},
        // "example" runs from 100 to 145.3; the rectangle starts 0.3 point
        // into it and ends half a point into "here".
        {"rectangle starting 0.3 point into a word",
         [](pdf_fixture::page& p) {
             p.text(72, 700, "go").text(100, 700, "example").text(160, 700, "here");
             p.link_uri({100.3, 695, 60.2, 20}, kUri);
         },
         {"example"},
         {"go", "here"}},
        {"rectangle over the first letter only",
         [](pdf_fixture::page& p) {
             p.text(72, 700, "Website").text(150, 700, "after");
             p.link_uri({71, 695, 9, 20}, kUri);
         },
         {"Website"},
         {"after"}},
        {"rectangle over two words and half of a third",
         [](pdf_fixture::page& p) {
             p.text(72, 700, "one").text(100, 700, "two").text(130, 700, "three");
             p.link_uri({70, 695, 70, 20}, kUri);
         },
         {"one", "two"},
         {"three"}},
        {"rectangle beside the text",
         [](pdf_fixture::page& p) {
             p.text(72, 700, "apart");
             p.link_uri({200, 695, 60, 20}, kUri);
         },
         {},
         {"apart"}},
    };
    return all;
}

}  // namespace link_pages
