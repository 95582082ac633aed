// Two heads drawn at one place glyph by glyph, both showing: each keeps
// its own letters on the HTML page.
#include "htm_support.h"
#include "overlap_heads.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace heads = test_support::heads;

TEST(HtmOnePlace, HeadsDrawnGlyphByGlyphKeepTheirLetters)
{
    for (const heads::placing how : {heads::placing::text_matrix, heads::placing::text_move}) {
        SCOPED_TRACE(how == heads::placing::text_matrix ? "a text object a glyph" : "a text move a glyph");
        std::string text;
        for (const std::string& line : htm_test::line_texts(htm_test::page_of(heads::heads_page(how, true, false))))
            text += line + "\n";
        for (const char* head : {heads::kUnder, heads::kOver})
            EXPECT_EQ(htm_test::count_of(text, head), 1) << head << " in " << text;
    }
}

}  // namespace
