// The ruling-line processor: collecting rules, underlines, repaint, flush.
#include "pdf_ulin.h"
#include "tk_excep.h"
#include "ulin_support.h"

#include <gtest/gtest.h>

namespace {

using pdfr::kHalfPixelToPoint;
using pdfr::kPixelToPoint;
using pdfr::pdf_uline_processor;
using pdfr::uline_build;
using namespace ulin_test;

// ---- underlines ------------------------------------------------------------------

// One rule from x 100 to 300 on row 100 (pixels) and one word.
constexpr double kRuleLeftPx = 100;
constexpr double kRuleRightPx = 300;
constexpr double kRuleRowPx = 100;

const double kRuleLeft = kRuleLeftPx * kPixelToPoint;
const double kRuleRight = kRuleRightPx * kPixelToPoint;
const double kRuleMiddle = (kRuleRowPx + kRuleRowPx) * kHalfPixelToPoint;

struct underline_case {
    const char* name;
    colour rule;
    double x_left;
    double x_right;
    double baseline;
    int r, g, b;  // the word's colour, 0..257 as the text collection keeps it
    bool underlined;
    friend void PrintTo(const underline_case& c, std::ostream* os) { *os << c.name; }
};

class Underline : public testing::TestWithParam<underline_case> {};

TEST_P(Underline, MatchesByPositionAndColour)
{
    const underline_case& c = GetParam();
    pdf_uline_processor lines(true);
    add_rule(lines, kRuleLeftPx, kRuleRightPx, kRuleRowPx, kRuleRowPx, {.ink = c.rule});

    EXPECT_EQ(lines.process_as_underline(c.x_left, c.x_right, c.baseline, c.r, c.g, c.b), c.underlined);
    // A rule taken as an underline leaves the candidates with its stroke.
    const std::size_t left = c.underlined ? 0 : 1;
    EXPECT_EQ(lines.candidates().size(), left);
    EXPECT_EQ(lines.pending_count(), left);
    EXPECT_EQ(lines.underlines().size(), 1 - left);
}

// A word of more than a third of the rule's length: no table rule.
const double kInsideLeft = kRuleLeft + 10;
const double kInsideRight = kRuleRight - 30;
const colour kDarkTeal{10, 20, 30};

INSTANTIATE_TEST_SUITE_P(
    Cases, Underline,
    testing::Values(
        underline_case{"rule 2 pt below the baseline", kBlack, kInsideLeft, kInsideRight, kRuleMiddle - 2, 0, 0, 0, true},
        underline_case{"rule 2.01 pt below the baseline", kBlack, kInsideLeft, kInsideRight, kRuleMiddle - 2.01, 0, 0, 0,
                       false},
        underline_case{"rule 2 pt above the baseline", kBlack, kInsideLeft, kInsideRight, kRuleMiddle + 2, 0, 0, 0, true},
        underline_case{"word starts 0.5 pt left of the rule", kBlack, kRuleLeft - 0.5, kInsideRight, kRuleMiddle, 0, 0,
                       0, true},
        underline_case{"word starts 0.6 pt left of the rule", kBlack, kRuleLeft - 0.6, kInsideRight, kRuleMiddle, 0, 0,
                       0, false},
        underline_case{"word ends 0.5 pt beyond the rule", kBlack, kInsideLeft, kRuleRight + 0.5, kRuleMiddle, 0, 0, 0,
                       true},
        underline_case{"word ends 0.6 pt beyond the rule", kBlack, kInsideLeft, kRuleRight + 0.6, kRuleMiddle, 0, 0, 0,
                       false},
        underline_case{"colour within 2 in every channel", kDarkTeal, kInsideLeft, kInsideRight, kRuleMiddle, 12, 18,
                       32, true},
        underline_case{"colour off by 3 in one channel", kDarkTeal, kInsideLeft, kInsideRight, kRuleMiddle, 13, 20, 30,
                       false},
        underline_case{"white text over a red rule", kRed, kInsideLeft, kInsideRight, kRuleMiddle, 255, 255, 255, true},
        underline_case{"full-scale white text over a red rule", kRed, kInsideLeft, kInsideRight, kRuleMiddle, 257, 257,
                       257, true},
        underline_case{"blue text over a red rule", kRed, kInsideLeft, kInsideRight, kRuleMiddle, 0, 0, 255, true},
        underline_case{"black text over a red rule", kRed, kInsideLeft, kInsideRight, kRuleMiddle, 0, 0, 0, false},
        underline_case{"red text over a black rule", kBlack, kInsideLeft, kInsideRight, kRuleMiddle, 255, 0, 0, false}));

TEST(Underline, NoRulesNoUnderline)
{
    pdf_uline_processor lines(true);
    EXPECT_FALSE(lines.process_as_underline(10, 20, 30, 0, 0, 0));
    auto page = white_page(8, 8);
    lines.undo_lines(page.get());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel(*page, x, y), kWhite) << x << "," << y;
}

TEST(Underline, FollowingWordsOfTheLineMatchWithoutColourTest)
{
    pdf_uline_processor lines(true);
    add_rule(lines, kRuleLeftPx, kRuleRightPx, kRuleRowPx, kRuleRowPx);
    const double baseline = kRuleMiddle - 1;

    // The first character of the first word lies on the rule where it
    // starts: underlined, even though the word's later characters run past
    // the rule's end.
    EXPECT_TRUE(lines.process_as_underline(kRuleLeft, kRuleLeft + 4, baseline, 0, 0, 0));
    EXPECT_FALSE(lines.process_as_underline(kRuleLeft, kRuleRight + 10, baseline, 0, 0, 0));
    ASSERT_EQ(lines.underlines().size(), 1u);
    EXPECT_DOUBLE_EQ(lines.underlines()[0].x_min, kRuleLeft);
    EXPECT_DOUBLE_EQ(lines.underlines()[0].x_max, kRuleRight);
    EXPECT_DOUBLE_EQ(lines.underlines()[0].y_min, baseline);
    EXPECT_DOUBLE_EQ(lines.underlines()[0].y_max, baseline);

    // The next word of the line, in another colour, matches the underline,
    // with the same tolerance for its baseline; a word on another line does not.
    EXPECT_TRUE(lines.process_as_underline(kRuleLeft + 20, kRuleLeft + 40, baseline, 255, 0, 0));
    EXPECT_TRUE(lines.process_as_underline(kRuleLeft + 20, kRuleLeft + 40, baseline + 2, 255, 0, 0));
    EXPECT_FALSE(lines.process_as_underline(kRuleLeft + 20, kRuleLeft + 40, baseline + 2.01, 0, 0, 0));
}

// ---- row rules of tables -----------------------------------------------------------

// The rule of Underline (x 100 to 300, row 100, pixels) with an upright
// rule around its row, or none, and a word whose baseline lies 1.9 points
// above the rule: a rule that crosses or touches an upright rule runs along a
// table row, and so does a rule far longer than a word set in from its
// start.
struct row_rule_case {
    const char* name;
    double upright_x;       // pixels; < 0: no upright rule
    double upright_height;  // pixels
    double x_left, x_right;  // the word so far, points
    bool underlined;
    friend void PrintTo(const row_rule_case& c, std::ostream* os) { *os << c.name; }
};

class RowRule : public testing::TestWithParam<row_rule_case> {};

TEST_P(RowRule, IsNoUnderline)
{
    const row_rule_case& c = GetParam();
    pdf_uline_processor lines(true);
    add_rule(lines, kRuleLeftPx, kRuleRightPx, kRuleRowPx, kRuleRowPx);
    if (c.upright_x >= 0)
        add_rule(lines, c.upright_x, c.upright_x, kRuleRowPx - c.upright_height / 2, kRuleRowPx + c.upright_height / 2);
    EXPECT_EQ(lines.process_as_underline(c.x_left, c.x_right, kRuleMiddle - 1.9, 0, 0, 0), c.underlined);
}

// The rule is 96 points long.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowRule,
    testing::Values(
        row_rule_case{"upright rule through the middle", 200, 40, kRuleLeft + 50, kRuleLeft + 90, false},
        row_rule_case{"upright rule at its left end", kRuleLeftPx, 40, kRuleLeft + 5, kRuleLeft + 90, false},
        row_rule_case{"upright rule 1 px beyond its right end", kRuleRightPx + 1, 40, kRuleLeft + 5, kRuleLeft + 90,
                      false},
        row_rule_case{"upright rule 1.5 px beyond its right end", kRuleRightPx + 1.5, 40, kRuleLeft + 5,
                      kRuleLeft + 90, true},
        row_rule_case{"upright tick 5 px tall through it", 200, 5, kRuleLeft + 5, kRuleLeft + 90, true},
        row_rule_case{"word set in, just over a third of the rule", -1, 0, kRuleLeft + 5, kRuleLeft + 37.1, true},
        row_rule_case{"word set in, just under a third of the rule", -1, 0, kRuleLeft + 5, kRuleLeft + 36.9, false},
        row_rule_case{"word set in 0.5 pt, a tenth of the rule", -1, 0, kRuleLeft + 0.5, kRuleLeft + 10, true},
        row_rule_case{"word set in 0.6 pt, a tenth of the rule", -1, 0, kRuleLeft + 0.6, kRuleLeft + 10, false},
        row_rule_case{"word at the far end, a tenth of the rule", -1, 0, kRuleRight - 10, kRuleRight, false}));

// An underline may take the blank before its phrase: the rule starts
// after the end of the word before on the line, and the phrase's first
// word is set in from it. Two words asked in turn (the first one character
// at a time, as the text collection asks), on one baseline unless named.
struct phrase_case {
    const char* name;
    double before_left, before_right;  // the word before, points
    double before_baseline_shift;      // points, against the second word's
    double x_left, x_right;            // the word under the rule, points
    bool underlined;
    friend void PrintTo(const phrase_case& c, std::ostream* os) { *os << c.name; }
};

class PhraseUnderline : public testing::TestWithParam<phrase_case> {};

TEST_P(PhraseUnderline, StartsInTheBlankBeforeIt)
{
    const phrase_case& c = GetParam();
    pdf_uline_processor lines(true);
    add_rule(lines, kRuleLeftPx, kRuleRightPx, kRuleRowPx, kRuleRowPx);
    const double baseline = kRuleMiddle - 1.9;
    const double before_baseline = baseline + c.before_baseline_shift;
    for (double right = c.before_left + 1; right < c.before_right; right += 1)
        lines.process_as_underline(c.before_left, right, before_baseline, 0, 0, 0);
    EXPECT_FALSE(lines.process_as_underline(c.before_left, c.before_right, before_baseline, 0, 0, 0));
    EXPECT_EQ(lines.process_as_underline(c.x_left, c.x_right, baseline, 0, 0, 0), c.underlined);
}

// The rule is 96 points long; the word under it a tenth of that.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseUnderline,
    testing::Values(
        phrase_case{"word before ends where the rule starts", kRuleLeft - 40, kRuleLeft, 0, kRuleLeft + 2.5,
                    kRuleLeft + 12.5, true},
        phrase_case{"word before ends 5 pt before the rule", kRuleLeft - 40, kRuleLeft - 5, 0, kRuleLeft + 2.5,
                    kRuleLeft + 12.5, true},
        phrase_case{"word before ends 7 pt before the rule", kRuleLeft - 40, kRuleLeft - 7, 0, kRuleLeft + 2.5,
                    kRuleLeft + 12.5, false},
        phrase_case{"word before ends inside the rule (a later cell)", kRuleLeft + 2, kRuleLeft + 20, 0,
                    kRuleLeft + 30, kRuleLeft + 40, false},
        phrase_case{"word before on the line above", kRuleLeft - 40, kRuleLeft, 12, kRuleLeft + 2.5,
                    kRuleLeft + 12.5, false}));

// ---- builds -------------------------------------------------------------------------

struct duplicate_case {
    const char* name;
    uline_build build;
    double dx_min, dx_max, dy;  // the second drawing's offsets, pixels
    std::size_t kept;
    friend void PrintTo(const duplicate_case& c, std::ostream* os) { *os << c.name; }
};

class DuplicateRule : public testing::TestWithParam<duplicate_case> {};

TEST_P(DuplicateRule, IsStoredOnceOutsideTheFullBuild)
{
    const duplicate_case& c = GetParam();
    pdf_uline_processor lines(false, c.build);
    add_rule(lines, 10, 200, 50, 50);
    add_rule(lines, 10 + c.dx_min, 200 + c.dx_max, 50 + c.dy, 50 + c.dy);
    EXPECT_EQ(lines.candidates().size(), c.kept);
    EXPECT_EQ(lines.pending_count(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateRule,
    testing::Values(duplicate_case{"full build keeps both", uline_build::full, 0, 0, 0, 2},
                    duplicate_case{"word processor, same rule", uline_build::word_processor, 0, 0, 0, 1},
                    duplicate_case{"html, same rule", uline_build::html, 0, 0, 0, 1},
                    duplicate_case{"start 0.49 px off", uline_build::word_processor, 0.49, 0, 0, 1},
                    duplicate_case{"end 0.5 px off", uline_build::word_processor, 0, 0.5, 0, 2},
                    duplicate_case{"row 1.99 px off", uline_build::word_processor, 0, 0, 1.99, 1},
                    duplicate_case{"row 2 px off", uline_build::word_processor, 0, 0, 2, 2}));

struct narrow_case {
    const char* name;
    uline_build build;
    double width, height;  // pixels
    bool underlined;
    friend void PrintTo(const narrow_case& c, std::ostream* os) { *os << c.name; }
};

class NarrowTallRule : public testing::TestWithParam<narrow_case> {};

TEST_P(NarrowTallRule, IsNoUnderlineInTheWordProcessor)
{
    const narrow_case& c = GetParam();
    pdf_uline_processor lines(false, c.build);
    const double top = 100 - c.height / 2;
    add_rule(lines, 100, 100 + c.width, top, top + c.height);
    const double left = 100 * kPixelToPoint;
    EXPECT_EQ(lines.process_as_underline(left - 0.4, left + 0.4, 100 * kPixelToPoint, 0, 0, 0), c.underlined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowTallRule,
    testing::Values(narrow_case{"full build", uline_build::full, 1, 12, true},
                    narrow_case{"word processor, narrow and tall", uline_build::word_processor, 1, 12, false},
                    narrow_case{"word processor, 1.75 wide", uline_build::word_processor, 1.75, 12, true},
                    narrow_case{"word processor, 11 tall", uline_build::word_processor, 1, 11, true}));

// ---- repaint ------------------------------------------------------------------------

TEST(UndoLines, RepaintsTheRulesNobodyTookWithTheirPaint)
{
    pdf_uline_processor lines(true);
    add_rule(lines, 3, 10, 2, 2, {.ink = kRed});
    // Drawn under a clip whose box ends at row 5.
    add_rule(lines, 20, 21, 1, 8, {.ink = kBlue, .no_clip = false, .clip = {0, 0, 29, 5}});
    add_rule(lines, 3, 10, 9, 9);
    add_rule(lines, 0, 4, 11, 11, {.ink = kRed, .alpha = 0.5});
    add_rule(lines, -5, 100, 0, 0, {.ink = kBlue});
    // The black rule on row 9 becomes an underline.
    ASSERT_TRUE(lines.process_as_underline(4 * kPixelToPoint, 9 * kPixelToPoint, 9 * kPixelToPoint, 0, 0, 0));

    auto page = white_page(30, 12);
    lines.undo_lines(page.get());

    const colour white = kWhite;
    const colour half_red{255, 127, 127};
    EXPECT_EQ(pixel(*page, 2, 2), white);
    EXPECT_EQ(pixel(*page, 3, 2), kRed);
    EXPECT_EQ(pixel(*page, 10, 2), kRed);
    EXPECT_EQ(pixel(*page, 11, 2), white);
    for (int y = 1; y <= 5; ++y) {
        EXPECT_EQ(pixel(*page, 20, y), kBlue) << y;
        EXPECT_EQ(pixel(*page, 21, y), kBlue) << y;
    }
    for (int y = 6; y <= 8; ++y)
        EXPECT_EQ(pixel(*page, 20, y), white) << y;
    EXPECT_EQ(pixel(*page, 5, 9), white);  // the underline is not repainted
    EXPECT_EQ(pixel(*page, 2, 11), half_red);
    EXPECT_EQ(pixel(*page, 5, 11), white);
    for (int x = 0; x < 30; ++x)  // cut at the page's edges
        EXPECT_EQ(pixel(*page, x, 0), kBlue) << x;

    // The lists stay until the page is flushed.
    EXPECT_EQ(lines.candidates().size(), 4u);
    EXPECT_EQ(lines.pending_count(), 4u);
    lines.flush();
    EXPECT_TRUE(lines.candidates().empty());
    EXPECT_TRUE(lines.underlines().empty());
    EXPECT_TRUE(lines.reg_items().empty());
    EXPECT_EQ(lines.pending_count(), 0u);
}

// ---- internal errors -------------------------------------------------------------------

TEST(UlineProcessor, InternalErrors)
{
    pdf_uline_processor lines(true);
    EXPECT_FALSE(lines.armed());
    EXPECT_THROW(lines.undo_lines(nullptr), tk_mail_assertion);
    EXPECT_THROW(lines.set_line(0, 10, 0, 0, nullptr), tk_mail_assertion);
}

// Two runs side by side (a test beside a conversion, two pages' contexts)
// each see their own rules: nothing is shared through the process.
TEST(UlineProcessor, ProcessorsKeepTheirOwnRules)
{
    pdf_uline_processor first(false);
    pdf_uline_processor second(false);
    add_rule(first, kRuleLeftPx, kRuleRightPx, kRuleRowPx, kRuleRowPx);
    first.arm(true);
    EXPECT_TRUE(second.candidates().empty());
    EXPECT_FALSE(second.armed());
    EXPECT_FALSE(second.process_as_underline(kInsideLeft, kInsideRight, kRuleMiddle, 0, 0, 0));
    EXPECT_TRUE(first.process_as_underline(kInsideLeft, kInsideRight, kRuleMiddle, 0, 0, 0));
}

} // namespace
