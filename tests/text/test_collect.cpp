// The collection rules driven directly through a graphics state, for the
// cases a content stream cannot put into one string (a baseline or size
// change between two characters) or that would need huge files.
#include "pdf_text.h"
#include "text_pages.h"

#include <poppler/Dict.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/Object.h>
#include <poppler/Page.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using pdfr::pdf_global_params;

namespace {

using pdfr::TextPage;
using pdfr::TextPool;
using pdfr::TextWord;

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kSize = 10;

// A 72-dpi state of a letter page, no font (as the first font update of a
// page may be), 10 points, identity text matrix; the page collects in a
// context of the profile without rules or width measurer.
class Collection : public testing::Test {
protected:
    explicit Collection(bool raw_order = false, const pdfr::layout_profile& profile = pdfr::shared_layout_profile())
        : box_(0, 0, kPageWidth, kPageHeight), state_(72, 72, &box_, 0, true), context_(profile),
          page_(raw_order, context_)
    {
        state_.setFont(nullptr, kSize);
        state_.setTextMat(1, 0, 0, 1, 0, 0);
        page_.startPage(&state_);
        page_.updateFont(&state_);
    }

    // One character of one content byte at user (x, y), advance dx.
    void draw(double x, double y, double dx, Unicode u)
    {
        page_.addChar(&state_, x, y, dx, 0, u, 1, &u, 1);
    }

    std::vector<std::string> texts() const { return text_test::pooled_texts(page_); }

    PDFRectangle box_;
    GfxState state_;
    const pdfr::page_context context_;
    TextPage page_;
};

struct break_case {
    const char* name;
    double gap;       // from the first character's far edge, points
    double rise;      // baseline shift of the second character, points
    double new_size;  // font size for the second character; 0: unchanged
    std::vector<std::string> words;
    friend void PrintTo(const break_case& k, std::ostream* os) { *os << k.name; }
};

class WordBreak : public Collection, public testing::WithParamInterface<break_case> {};

TEST_P(WordBreak, SecondCharacterJoinsOrStartsAWord)
{
    const auto& k = GetParam();
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    if (k.new_size > 0) {
        state_.setFont(nullptr, k.new_size);
        page_.updateFont(&state_);
    }
    draw(105 + k.gap, 700 + k.rise, 5, 'b');
    page_.endWord();
    EXPECT_EQ(texts(), k.words);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WordBreak,
    testing::Values(break_case{"adjacent", 0, 0, 0, {"ab"}},
                    break_case{"gap_below_a_tenth_of_the_size", 0.9, 0, 0, {"ab"}},
                    break_case{"gap_above_a_tenth_of_the_size", 1.1, 0, 0, {"a", "b"}},
                    break_case{"overlap_within_a_fifth", -1.9, 0, 0, {"ab"}},
                    break_case{"overlap_beyond_a_fifth", -2.1, 0, 0, {"a", "b"}},
                    break_case{"baseline_drift_within_half_a_point", 0, 0.4, 0, {"ab"}},
                    // A higher baseline is a smaller device y: a bucket before.
                    break_case{"baseline_drift_beyond_half_a_point", 0, 0.6, 0, {"b", "a"}},
                    break_case{"new_font_size", 0, 0, 11, {"a", "b"}},
                    // Equal near edges: the later word sorts first.
                    break_case{"same_place_fake_bold", -5, 0, 0, {"b", "a"}}),
    [](const testing::TestParamInfo<break_case>& param_info) { return std::string(param_info.param.name); });

TEST_F(Collection, AfterAnOverlapTheNextCharacterStartsAWordToo)
{
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    draw(100, 700, 5, 'a');
    draw(105, 700, 5, 'b');
    page_.endWord();
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(Collection, SpaceEndsTheWordAndCountsInItsBytes)
{
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    draw(105, 700, 3, ' ');
    draw(108, 700, 5, 'b');
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(text_test::utf8(*words[0]), "a");
    EXPECT_EQ(words[0]->charPos, 0);
    EXPECT_EQ(words[0]->charLen, 2);
    EXPECT_EQ(text_test::utf8(*words[1]), "b");
    EXPECT_EQ(words[1]->charPos, 2);
    EXPECT_EQ(words[1]->charLen, 1);
    EXPECT_EQ(page_.collector().charPos, 3);
}

TEST_F(Collection, CharactersOffThePageAreDroppedButCounted)
{
    page_.beginWord(&state_, -50, 700);
    draw(-50, 700, 5, 'x');         // left of the page
    draw(100, 700 + kPageHeight, 5, 'y');  // above it
    page_.endWord();
    EXPECT_TRUE(texts().empty());
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->charPos, 2);
}

TEST_F(Collection, TinyCharactersPastTheLimitAreDropped)
{
    // Small enough that characters 0.01 apart are no duplicates: one word.
    state_.setFont(nullptr, 0.05);
    page_.updateFont(&state_);
    const int drawn = TextPage::kMaxTinyChars + 10;
    for (int i = 0; i < drawn; ++i)
        draw(100 + i * 0.01, 700, 0.01, 'i');
    page_.endWord();
    int kept = 0;
    for (const auto* w : text_test::pooled_words(page_))
        kept += w->len;
    EXPECT_EQ(kept, TextPage::kMaxTinyChars);
    EXPECT_EQ(page_.collector().nTinyChars, drawn);
    EXPECT_EQ(page_.collector().charPos, drawn);
}

TEST_F(Collection, NestedWordStartsEndTogether)
{
    page_.beginWord(&state_, 100, 700);
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    page_.endWord();
    EXPECT_TRUE(page_.collector().curWord);
    page_.endWord();
    EXPECT_FALSE(page_.collector().curWord);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a"}));
}

TEST_F(Collection, BackwardCharacterStartsAWordAtItsFarEnd)
{
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, -5, 'a');
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_DOUBLE_EQ(words[0]->xMin, 95);
    EXPECT_DOUBLE_EQ(words[0]->xMax, 100);
    EXPECT_DOUBLE_EQ(words[0]->startX, 95);
}

TEST_F(Collection, SeveralCodePointsShareTheAdvance)
{
    const Unicode fi[] = {'f', 'i'};
    page_.beginWord(&state_, 100, 700);
    page_.addChar(&state_, 100, 700, 6, 0, 0xFB01, 1, fi, 2);
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    ASSERT_EQ(words.size(), 1u);
    const TextWord& w = *words[0];
    EXPECT_EQ(text_test::utf8(w), "fi");
    EXPECT_EQ(w.charLen, 1);
    EXPECT_DOUBLE_EQ(w.edge[0], 100);
    EXPECT_DOUBLE_EQ(w.edge[1], 103);
    EXPECT_DOUBLE_EQ(w.edge[2], 106);
}

TEST_F(Collection, WordWithoutFontIsArialWithDefaultExtent)
{
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    ASSERT_EQ(words.size(), 1u);
    const TextWord& w = *words[0];
    const double baseline = kPageHeight - 700;
    EXPECT_EQ(w.rot, 0);
    EXPECT_DOUBLE_EQ(w.base, baseline);
    EXPECT_DOUBLE_EQ(w.yMin, baseline - 0.95 * kSize);
    EXPECT_DOUBLE_EQ(w.yMax, baseline + 0.35 * kSize);
    EXPECT_EQ(w.fontId, "f10");
    EXPECT_EQ(w.faceName, "Arial");
    EXPECT_EQ(w.sansSerif + w.serif + w.bold + w.italic + w.decorative, 0);
    // Without a width measurer the space width stays 0.
    EXPECT_EQ(w.spaceWidth, 0);
    ASSERT_EQ(page_.collector().fonts.size(), 1u);
    EXPECT_EQ(w.font, page_.collector().fonts[0].get());
    EXPECT_EQ(w.font->font, nullptr);
}

TEST_F(Collection, PageSizeIsCappedAndClearedByTheNextPage)
{
    PDFRectangle big(0, 0, 2000, 3000);
    GfxState big_state(72, 72, &big, 0, true);
    page_.startPage(&big_state);
    EXPECT_EQ(page_.pageWidth, TextPage::kMaxPageSize);
    EXPECT_EQ(page_.pageHeight, TextPage::kMaxPageSize);
    page_.startPage(nullptr);
    EXPECT_EQ(page_.pageWidth, 0);
    EXPECT_EQ(page_.pageHeight, 0);
    EXPECT_TRUE(page_.collector().fonts.empty());
}

TEST_F(Collection, StartPageForgetsThePreviousPage)
{
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    page_.endWord();
    page_.beginWord(&state_, 100, 600);
    draw(100, 600, 5, 'b');  // still in progress
    page_.startPage(&state_);
    EXPECT_TRUE(texts().empty());
    EXPECT_FALSE(page_.collector().curWord);
    EXPECT_EQ(page_.collector().charPos, 0);
    EXPECT_TRUE(page_.collector().fonts.empty());
    EXPECT_EQ(page_.layout().primaryRot, -1);
}

// The writers take the font size in force when the page ends for lines
// that have none: the layout keeps it, and a new page forgets it.
TEST_F(Collection, LayoutKeepsTheLastFontSize)
{
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    page_.endWord();
    state_.setFont(nullptr, 14);
    page_.updateFont(&state_);
    page_.coalesce();
    EXPECT_EQ(page_.layout().lastFontSize, 14);
    page_.startPage(&state_);
    EXPECT_EQ(page_.layout().lastFontSize, 0);
}

class RawOrderCollection : public Collection {
protected:
    RawOrderCollection() : Collection(true) {}
};

TEST_F(RawOrderCollection, KeepsWordsInContentOrder)
{
    const std::tuple<double, double, char> drawn[] = {{300, 700, 'a'}, {100, 500, 'b'}, {200, 600, 'c'}};
    for (const auto& [x, y, c] : drawn) {
        page_.beginWord(&state_, x, y);
        draw(x, y, 5, static_cast<Unicode>(c));
        page_.endWord();
    }
    for (const auto& pool : page_.collector().pools)
        EXPECT_EQ(pool, nullptr);
    std::string order;
    for (const TextWord* w = page_.collector().rawWords; w != nullptr; w = w->next)
        order += text_test::utf8(*w);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(page_.collector().rawLastWord->text[0], static_cast<Unicode>('c'));
}

// ---- words and pools --------------------------------------------------------

class Words : public Collection {
protected:
    // A word of rotation rot with the box given, outside any page.
    std::unique_ptr<TextWord> word(int rot, double x_min, double x_max, double y_min, double y_max, double base = 0)
    {
        auto w = std::make_unique<TextWord>(&state_, rot, 0, 0, 0, nullptr, kSize, context_);
        w->xMin = x_min;
        w->xMax = x_max;
        w->yMin = y_min;
        w->yMax = y_max;
        w->base = base;
        return w;
    }
};

struct primary_case {
    int rot;
    int cmp;       // a.primaryCmp(b)
    double delta;  // a.primaryDelta(b)
};

class PrimaryAxis : public Words, public testing::WithParamInterface<primary_case> {};

// a spans 10..20 on both axes, b 30..45: b follows a on rotations 0 and 1,
// precedes it on 2 and 3 (which read against the axis).
TEST_P(PrimaryAxis, ComparesAndMeasuresAlongTheRotation)
{
    const auto& k = GetParam();
    const auto a = word(k.rot, 10, 20, 10, 20);
    const auto b = word(k.rot, 30, 45, 30, 45);
    EXPECT_EQ(a->primaryCmp(b.get()), k.cmp);
    EXPECT_EQ(b->primaryCmp(a.get()), -k.cmp);
    EXPECT_EQ(a->primaryCmp(a.get()), 0);
    EXPECT_DOUBLE_EQ(a->primaryDelta(b.get()), k.delta);
}

INSTANTIATE_TEST_SUITE_P(Rotations, PrimaryAxis,
                         testing::Values(primary_case{0, -1, 10}, primary_case{1, -1, 10},
                                         primary_case{2, 1, -35}, primary_case{3, 1, -35}));

TEST_F(Words, MergeAppendsCharactersEdgesAndBytes)
{
    auto first = word(0, 0, 0, 80, 95);
    first->addChar(100, 92, 5, 0, 'a');
    first->addChar(105, 92, 5, 0, 'b');
    first->charLen = 2;
    auto second = word(0, 0, 0, 82, 96);
    second->addChar(112, 92, 4, 0, 'c');
    second->charLen = 1;
    first->merge(*second);
    EXPECT_EQ(text_test::utf8(*first), "abc");
    EXPECT_EQ(first->len, 3);
    EXPECT_EQ(first->charLen, 3);
    EXPECT_EQ(std::vector<double>(first->edge.begin(), first->edge.begin() + 4),
              (std::vector<double>{100, 105, 112, 116}));
    EXPECT_DOUBLE_EQ(first->xMin, 100);
    EXPECT_DOUBLE_EQ(first->xMax, 116);
    EXPECT_DOUBLE_EQ(first->yMin, 80);
    EXPECT_DOUBLE_EQ(first->yMax, 96);
}

TEST_F(Words, WordsGrowPastTheirFirstStorage)
{
    page_.beginWord(&state_, 10, 700);
    for (int i = 0; i < 40; ++i)
        draw(10 + 5 * i, 700, 5, static_cast<Unicode>('a' + i % 26));
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->len, 40);
    EXPECT_EQ(words[0]->size, 48);
    EXPECT_DOUBLE_EQ(words[0]->edge[40], 210);
    EXPECT_DOUBLE_EQ(words[0]->xMax, 210);
}

struct bucket_case {
    double base;
    int index;
};

class BucketIndex : public testing::TestWithParam<bucket_case> {};

TEST_P(BucketIndex, IsBaseOverFourTruncatedTowardZero)
{
    EXPECT_EQ(TextPool::getBaseIdx(GetParam().base), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Bases, BucketIndex,
                         testing::Values(bucket_case{0, 0}, bucket_case{3.9, 0}, bucket_case{4, 1},
                                         bucket_case{-3.9, 0}, bucket_case{-4, -1}, bucket_case{101, 25},
                                         // Far off any page: held, never overflowing.
                                         bucket_case{1e300, 1583}, bucket_case{-1e300, -1583},
                                         bucket_case{std::numeric_limits<double>::quiet_NaN(), -1583}));

TEST_F(Words, PoolKeepsBucketsSortedAndGrowsBothWays)
{
    pdfr::TextArena records;  // the words' owner: a pool only links them
    TextPool pool;
    EXPECT_GT(pool.minBaseIdx, pool.maxBaseIdx);
    // Inserted out of order, in one bucket (base 100 to 103.9).
    const std::pair<double, double> placed[] = {{50, 100}, {10, 103}, {30, 101}, {70, 102}};
    for (const auto& [x, base] : placed)
        pool.addWord(records.adopt(word(0, x, x + 5, 90, 104, base)));
    EXPECT_EQ(pool.minBaseIdx, 25 - TextPool::kBucketMargin);
    EXPECT_EQ(pool.maxBaseIdx, 25 + TextPool::kBucketMargin);
    std::vector<double> order;
    for (const TextWord* w = pool.getPool(25); w != nullptr; w = w->next)
        order.push_back(w->xMin);
    EXPECT_EQ(order, (std::vector<double>{10, 30, 50, 70}));
    EXPECT_DOUBLE_EQ(pool.cursor->xMin, 70);

    // Beyond the range on either side: the range reaches 128 buckets past
    // the new word, and the old buckets stay where they were.
    pool.addWord(records.adopt(word(0, 5, 10, 1180, 1200, 1200)));
    EXPECT_EQ(pool.maxBaseIdx, 300 + TextPool::kBucketMargin);
    pool.addWord(records.adopt(word(0, 5, 10, -720, -700, -700)));
    EXPECT_EQ(pool.minBaseIdx, -175 - TextPool::kBucketMargin);
    EXPECT_EQ(static_cast<int>(pool.pool.size()), pool.maxBaseIdx - pool.minBaseIdx + 1);
    EXPECT_DOUBLE_EQ(pool.getPool(25)->xMin, 10);
    EXPECT_DOUBLE_EQ(pool.getPool(300)->base, 1200);
    EXPECT_DOUBLE_EQ(pool.getPool(-175)->base, -700);
}

// ---- faces ------------------------------------------------------------------

// A non-embedded Type 1 font of this name whose descriptor carries these
// flags (bit 0 fixed pitch, bit 1 serif, bit 6 italic, bit 18 bold).
std::shared_ptr<GfxFont> make_font(const char* name, int flags)
{
    auto* descriptor = new Dict(static_cast<XRef*>(nullptr));
    descriptor->add("Type", Object(objName, "FontDescriptor"));
    descriptor->add("FontName", Object(objName, name));
    descriptor->add("Flags", Object(flags));
    Dict font(static_cast<XRef*>(nullptr));
    font.add("Type", Object(objName, "Font"));
    font.add("Subtype", Object(objName, "Type1"));
    font.add("BaseFont", Object(objName, name));
    font.add("FontDescriptor", Object(descriptor));
    return GfxFont::makeFont(nullptr, "F1", Ref{1, 0}, &font);
}

constexpr int kFixedPitch = 1 << 0;
constexpr int kSerif = 1 << 1;
constexpr int kSymbolic = 1 << 2;
constexpr int kItalic = 1 << 6;
constexpr int kBold = 1 << 18;

struct face_case {
    const char* name;
    int flags;
    const char* fontId;
    const char* faceName;
    int sansSerif, serif, decorative, bold, italic;
    friend void PrintTo(const face_case& k, std::ostream* os) { *os << k.name << " flags " << k.flags; }
};

class FaceOfFont : public Collection, public testing::WithParamInterface<face_case> {
protected:
    FaceOfFont() = default;
    explicit FaceOfFont(const pdfr::layout_profile& profile) : Collection(false, profile) {}

    // The one word of one character drawn in the case's font.
    const TextWord& word_of_case();

    pdf_global_params params_;  // the library reads its settings while making fonts
};

// The word processor's layout classifies by its own face table, the RTF
// document's, and starts a word's space width at the row's factor.
class FaceOfWordFont : public FaceOfFont {
protected:
    FaceOfWordFont() : FaceOfFont(pdfr::word_layout_profile(true)) {}
};

void expect_face(const TextWord& w, const face_case& k)
{
    EXPECT_EQ(w.fontId, k.fontId);
    EXPECT_EQ(w.faceName, k.faceName);
    EXPECT_EQ(w.sansSerif, k.sansSerif);
    EXPECT_EQ(w.serif, k.serif);
    EXPECT_EQ(w.decorative, k.decorative);
    EXPECT_EQ(w.bold, k.bold);
    EXPECT_EQ(w.italic, k.italic);
}

const TextWord& FaceOfFont::word_of_case()
{
    const auto& k = GetParam();
    state_.setFont(make_font(k.name, k.flags), kSize);
    page_.updateFont(&state_);
    page_.beginWord(&state_, 100, 700);
    draw(100, 700, 5, 'a');
    page_.endWord();
    const auto words = text_test::pooled_words(page_);
    EXPECT_EQ(words.size(), 1u);
    return *words.at(0);
}

TEST_P(FaceOfWordFont, FollowsTheDocumentsFontTable)
{
    const auto& k = GetParam();
    const TextWord& w = word_of_case();
    expect_face(w, k);
    // No width measurer here: the row's factor stays.
    for (const pdfr::face_row& row : pdfr::word_face_table()) {
        if (row.fontId == k.fontId) {
            EXPECT_DOUBLE_EQ(w.spaceWidth, row.spaceFactor);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FaceOfWordFont,
    testing::Values(
        face_case{"ABCDEF+TimesNewRomanPSMT", 0, "f20", "Times New Roman", 0, 1, 0, 0, 0},
        face_case{"Helvetica-Bold", 0, "f10", "Arial", 1, 0, 0, 1, 0},
        face_case{"XYZ-Regular", kFixedPitch, "f30", "Courier New", 0, 0, 0, 0, 0},
        face_case{"MSTT31c5", 0, "f11", "Arial Narrow", 1, 0, 0, 0, 0},
        // The rows in which the document's table differs from the layout
        // core's: Verdana has a token of its own, Univers is a Times face.
        face_case{"Verdana-Italic", 0, "f13", "Verdana", 1, 0, 0, 0, 1},
        face_case{"UniversLTStd", 0, "f20", "Times New Roman", 0, 1, 0, 0, 0},
        face_case{"Mystery", kSerif, "f20", "Times New Roman", 0, 0, 0, 0, 0},
        // Families of the widths of a row's face under names of their own
        // (symbolic descriptor flags only, as TeX writes them), after the
        // rows ("Cond" still makes Arial Narrow).
        face_case{"ABCDEF+NimbusRomNo9L-Regu", kSymbolic, "f20", "Times New Roman", 0, 1, 0, 0, 0},
        face_case{"TeXGyreTermes-Bold", kSymbolic, "f20", "Times New Roman", 0, 1, 0, 1, 0},
        face_case{"TIMESNEWROMAN", 0, "f20", "Times New Roman", 0, 1, 0, 0, 0},
        face_case{"LiberationSerif-Italic", kSymbolic, "f20", "Times New Roman", 0, 1, 0, 0, 1},
        face_case{"NimbusSanL-Bold", kSymbolic, "f10", "Arial", 1, 0, 0, 1, 0},
        face_case{"TeXGyreHeros-Regular", kSymbolic, "f10", "Arial", 1, 0, 0, 0, 0},
        face_case{"NimbusSanL-ReguCond", kSymbolic, "f11", "Arial Narrow", 1, 0, 0, 0, 0},
        face_case{"NimbusMonL-Regu", kSymbolic, "f30", "Courier New", 0, 0, 0, 0, 0},
        face_case{"TeXGyreCursor-Regular", kSymbolic, "f30", "Courier New", 0, 0, 0, 0, 0},
        // A keyword of two words matches them run together.
        face_case{"CenturyGothic-Bold", 0, "f10", "Arial", 1, 0, 0, 1, 0},
        // A face of none of them keeps the flags' rule.
        face_case{"Mystery", kSymbolic, "f10", "Arial", 0, 0, 0, 0, 0}));

TEST_P(FaceOfFont, FollowsTableThenFallbacksThenFlags)
{
    const auto& k = GetParam();
    const TextWord& w = word_of_case();
    expect_face(w, k);
    EXPECT_EQ(w.spaceWidth, 0);  // no width measurer, no factor
}

INSTANTIATE_TEST_SUITE_P(
    Names, FaceOfFont,
    testing::Values(
        // Rows of the face table, first match wins.
        face_case{"ArialMT", 0, "f10", "Arial", 1, 0, 0, 0, 0},
        face_case{"Arial-BoldMT", 0, "f10", "Arial", 1, 0, 0, 1, 0},
        face_case{"ArialNarrow", 0, "f11", "Arial Narrow", 1, 0, 0, 0, 0},
        face_case{"Verdana", 0, "f12", "Verdana", 1, 0, 0, 0, 0},
        face_case{"CMBX10", 0, "f20", "Times New Roman", 0, 1, 0, 1, 0},
        face_case{"Palatino-Italic", 0, "f22", "Palatino Linotype", 0, 1, 0, 0, 1},
        face_case{"CMTT10", 0, "f30", "Courier New", 0, 0, 0, 0, 0},
        face_case{"CMMI10", 0, "f50", "Garamond", 0, 0, 0, 0, 1},
        face_case{"Impact", 0, "f60", "Haettenschweiler", 0, 0, 1, 0, 0},
        // "Cond" of the narrow row comes before "Condensed".
        face_case{"Univers-Condensed", 0, "f11", "Arial Narrow", 1, 0, 0, 0, 0},
        // Fallback keywords.
        face_case{"Bookman-Light", 0, "f20", "Times New Roman", 0, 1, 0, 0, 0},
        face_case{"Swiss721-Oblique", 0, "f10", "Arial", 1, 0, 0, 0, 1},
        // Neither: the descriptor flags choose, and no family flag is set.
        face_case{"Mystery", kFixedPitch, "f30", "Courier New", 0, 0, 0, 0, 0},
        face_case{"Mystery", kSerif, "f20", "Times New Roman", 0, 0, 0, 0, 0},
        face_case{"Mystery", 0, "f10", "Arial", 0, 0, 0, 0, 0},
        face_case{"Mystery", kBold | kItalic, "f10", "Arial", 0, 0, 0, 1, 1},
        // The layout core names no families and matches keywords as they
        // are: the word processor's clones and run-together names are
        // left to the flags here.
        face_case{"NimbusRomNo9L-Regu", kSymbolic, "f10", "Arial", 0, 0, 0, 0, 0},
        face_case{"NimbusMonL-Regu", kSymbolic | kFixedPitch, "f30", "Courier New", 0, 0, 0, 0, 0},
        face_case{"CenturyGothic", kSerif, "f20", "Times New Roman", 0, 0, 0, 0, 0}));

}  // namespace
