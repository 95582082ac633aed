#include "pdf_text.h"
#include "pdf_wdth.h"

#include <poppler/GfxState.h>
#include <poppler/Page.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pdfr::pdf_width_getter;

constexpr double kPixelsPerPoint = 96.0 / 72.0;

class WidthGetter : public testing::Test {
protected:
    // The width of `text` in whole pixels.
    double pixels(const std::string& face, float size, const std::string& text, bool bold = false,
                  bool italic = false)
    {
        getter_.set_font(face, size, bold, italic);
        return getter_.get_width(text) * pdf_width_getter::kPixelsPerInch;
    }

    pdf_width_getter getter_;
};

struct height_case {
    float size;
    int height;
};

class RequestedHeight : public WidthGetter, public testing::WithParamInterface<height_case> {};

TEST_P(RequestedHeight, IsMinusSizeInPixelsTruncatedTowardZero)
{
    getter_.set_font("Arial", GetParam().size, false, false);
    EXPECT_EQ(getter_.requested_height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RequestedHeight,
                         testing::Values(height_case{10, -13}, height_case{12, -16}, height_case{7.5f, -10},
                                         height_case{72, -96}, height_case{0.7f, 0}, height_case{0, 0},
                                         height_case{-10, 13}));

// Advance widths of "Hello World" in thousandths of an em, from the
// published metrics of the faces the measurer is asked for.
struct face_case {
    const char* face;
    int em_thousandths;
};

class KnownFace : public WidthGetter, public testing::WithParamInterface<face_case> {};

TEST_P(KnownFace, MeasuresWithMetricCompatibleFont)
{
    constexpr float kSize = 12;  // 16 pixels
    const std::string text = "Hello World";
    const double expected = GetParam().em_thousandths / 1000.0 * kSize * kPixelsPerPoint;
    // Each advance is rounded to whole pixels on its own.
    EXPECT_NEAR(pixels(GetParam().face, kSize, text), expected, 0.5 * static_cast<double>(text.size()));
}

TEST_P(KnownFace, BoldIsAtLeastAsWide)
{
    for (const char* text : {"Hello World", "iiii", "W"})
        EXPECT_GE(pixels(GetParam().face, 11, text, true), pixels(GetParam().face, 11, text, false)) << text;
}

INSTANTIATE_TEST_SUITE_P(Faces, KnownFace,
                         testing::Values(face_case{"Arial", 5167}, face_case{"Times New Roman", 5027},
                                         face_case{"Courier New", 6600}));

TEST_F(WidthGetter, AnswersInInchesAtNinetySixPixelsPerInch)
{
    getter_.set_font("Courier New", 15, false, false);
    // 10 characters of 0.6 em at 20 pixels: 120 pixels, 1.25 inches.
    EXPECT_DOUBLE_EQ(getter_.get_width("0123456789"), 1.25);
    EXPECT_DOUBLE_EQ(getter_.get_pixelsX(), kPixelsPerPoint);
}

TEST_F(WidthGetter, EmptyTextMeasuresZero)
{
    EXPECT_EQ(pixels("Arial", 12, ""), 0);
}

TEST_F(WidthGetter, SizeBelowOnePixelMeasuresZero)
{
    EXPECT_EQ(pixels("Arial", 0.5f, "Hello"), 0);
    EXPECT_EQ(pixels("Arial", 0, "Hello"), 0);
    // The next selection measures again.
    EXPECT_GT(pixels("Arial", 12, "Hello"), 0);
}

TEST_F(WidthGetter, ReadsTextAsWindows1252)
{
    // 0x97 is the em dash, a full em in Liberation Sans as in Arial, and
    // far wider than the C1 control the byte would be elsewhere.
    EXPECT_NEAR(pixels("Arial", 12, "\x97"), 16, 1);
    // The same byte twice is twice as wide: bytes are measured one by one.
    EXPECT_EQ(pixels("Arial", 12, "\xE9\xE9"), 2 * pixels("Arial", 12, "\xE9"));
}

TEST_F(WidthGetter, UnknownFaceFallsBackToASubstitute)
{
    EXPECT_GT(pixels("No Such Face Anywhere", 12, "Hello"), 0);
}

TEST_F(WidthGetter, FaceNameIsCutToThirtyOneCharacters)
{
    // fontconfig ignores blanks in family names: the first 31 characters
    // name Liberation Mono, the whole 40 do not.
    const std::string name = "Liberation Mono                XXXXXXXXX";
    ASSERT_EQ(name.size(), 40u);
    ASSERT_NE(pixels("Liberation Mono XXXXXXXXX", 12, "iiiii"), pixels("Liberation Mono XXXXXXXXX", 12, "MMMMM"))
        << "premise: a name that is no installed face falls back to a proportional one";
    EXPECT_EQ(pixels(name, 12, "iiiii"), pixels(name, 12, "MMMMM"));
    EXPECT_EQ(pixels(name, 12, "iiiii"), pixels("Liberation Mono", 12, "iiiii"));
}

TEST_F(WidthGetter, SizesScaleTheWidth)
{
    const double at10 = pixels("Arial", 10, "Hello World");
    const double at20 = pixels("Arial", 20, "Hello World");
    EXPECT_NEAR(at20, 2 * at10, 0.5 * 11);
}

// Widths are measured on demand, with one font file serving every size and
// every face name that leads to it. A byte's width must not depend on what
// was measured before it: measured byte by byte from the last down, the
// selections taking turns on one measurer, each width equals the one a
// measurer of that selection alone gives. The faces cover TrueType, CFF
// and Type 1 hinting and a synthetic bold; the sizes share files.
TEST(WidthsOnDemand, DoNotDependOnWhatWasMeasuredBefore)
{
    struct selection {
        const char* face;
        float size;
        bool bold;
        bool italic;
    };
    const selection selections[] = {
        {"Arial", 10, false, false},        {"Arial", 7, false, false},
        {"Helvetica", 10.5f, false, false}, {"Times New Roman", 12, true, false},
        {"Courier New", 9, false, true},    {"Nimbus Sans", 11, false, false},
        {"URW Gothic", 10, true, true},     {"D050000L", 14, true, false},
        {"DejaVu Sans", 33, true, false},   {"Arial", 12, true, false},
    };
    constexpr int kBytes = 256;
    const auto one_byte = [](int byte) { return std::string(1, static_cast<char>(byte)); };

    std::vector<std::vector<double>> alone;
    std::vector<double> whole_alone;
    std::string every_byte;
    for (int byte = 1; byte < kBytes; ++byte)
        every_byte += static_cast<char>(byte);
    for (const selection& s : selections) {
        pdf_width_getter getter;
        getter.set_font(s.face, s.size, s.bold, s.italic);
        whole_alone.push_back(getter.get_width(every_byte));
        std::vector<double> widths;
        for (int byte = 0; byte < kBytes; ++byte)
            widths.push_back(getter.get_width(one_byte(byte)));
        alone.push_back(std::move(widths));
    }

    pdf_width_getter shared;
    for (int byte = kBytes - 1; byte >= 0; --byte) {
        for (std::size_t i = 0; i < std::size(selections); ++i) {
            const selection& s = selections[i];
            shared.set_font(s.face, s.size, s.bold, s.italic);
            EXPECT_EQ(shared.get_width(one_byte(byte)), alone[i][static_cast<std::size_t>(byte)])
                << s.face << " " << s.size << (s.bold ? " bold" : "") << (s.italic ? " italic" : "") << " byte "
                << byte;
        }
    }
    for (std::size_t i = 0; i < std::size(selections); ++i) {
        const selection& s = selections[i];
        shared.set_font(s.face, s.size, s.bold, s.italic);
        EXPECT_EQ(shared.get_width(every_byte), whole_alone[i]) << s.face << " " << s.size;
    }
}

// ---- code points in the font a browser draws them in ----------------------------

struct code_point_case {
    const char* name;
    const char* face;
    const char* fallback;     // the face of the text's generic family
    std::u32string text;
    bool bold;
    const char* drawn_in;     // the face that holds every character measured; "" for none
    std::vector<std::size_t> unheld;
};

std::ostream& operator<<(std::ostream& out, const code_point_case& c)
{
    return out << c.name;
}

class CodePointWidth : public testing::TestWithParam<code_point_case> {};

// Each character is as wide as in the face that holds it, the face first,
// then the fallback face, then the font fontconfig sorts first among those
// that hold it (DejaVu Sans); one no font holds adds nothing and is told.
TEST_P(CodePointWidth, IsTheWidthInTheFontThatHoldsIt)
{
    constexpr float kSize = 12;
    const code_point_case& c = GetParam();
    pdf_width_getter getter;
    getter.set_font(c.face, kSize, c.bold, false);
    std::vector<std::size_t> unheld;
    const double width = getter.get_exact_width(c.text, c.fallback, &unheld);
    EXPECT_EQ(unheld, c.unheld);
    double drawn = 0;
    if (*c.drawn_in != '\0') {
        pdf_width_getter alone;
        alone.set_font(c.drawn_in, kSize, c.bold, false);
        std::vector<std::size_t> none;
        drawn = alone.get_exact_width(c.text, "", &none);
        ASSERT_TRUE(none.empty()) << "premise: " << c.drawn_in << " holds the text";
        ASSERT_GT(drawn, 0);
    }
    EXPECT_NEAR(width, drawn, 1e-9);
}

const code_point_case kCodePoints[] = {
    // Liberation Sans, which stands for Arial, holds Cyrillic.
    {"cyrillic in Arial", "Arial", "Arial", U"\u0416\u0438\u0432", false, "Liberation Sans", {}},
    // Arabic presentation forms are in none of the Liberation faces.
    {"arabic forms in Arial", "Arial", "Arial", U"\uFE8D\uFEB3", false, "DejaVu Sans", {}},
    {"arabic forms in bold Times", "Times New Roman", "Times New Roman", U"\uFE8D\uFEB3", true, "DejaVu Sans", {}},
    // Standard Symbols PS, which stands for Symbol, maps no Greek letter to
    // a glyph: the generic family's face draws it.
    {"greek in Symbol", "Symbol", "Times New Roman", U"\u03B1\u03B2", false, "Liberation Serif", {}},
    {"dingbat in Courier New", "Courier New", "Monospace", U"\u2758", false, "DejaVu Sans Mono", {}},
    // No font here holds Thai.
    {"thai", "Arial", "Arial", U"\u0E01\u0E02", false, "", {0, 1}},
};
INSTANTIATE_TEST_SUITE_P(Faces, CodePointWidth, testing::ValuesIn(kCodePoints));

}  // namespace

namespace {

// ---- words and lines measured in their faces ----------------------------------

// A word of Arial at `size` whose box runs from 100 to `right`, measured
// by the context's width measurer.
std::unique_ptr<pdfr::TextWord> arial_word(GfxState& state, const pdfr::page_context& context,
                                           const std::u32string& text, double size, double right = 150)
{
    auto word = std::make_unique<pdfr::TextWord>(&state, 0, 100, 700, 0, nullptr, size, context);
    for (std::size_t i = 0; i < text.size(); ++i)
        word->addChar(100 + static_cast<double>(i), 700, 1, 0, text[i]);
    word->xMin = 100;
    word->xMax = right;
    return word;
}

class MeasuredWidth : public WidthGetter {
protected:
    MeasuredWidth() : box_(0, 0, 612, 792), state_(72, 72, &box_, 0, true) {}

    PDFRectangle box_;
    GfxState state_;
    const pdfr::page_context context_{pdfr::shared_layout_profile(), nullptr, &getter_};
};

TEST_F(MeasuredWidth, WordsTakeTheirFacesWidthAtTheirSize)
{
    const double points = pixels("Arial", 192, "Hello") / kPixelsPerPoint;  // at 192 points
    const auto word = arial_word(state_, context_, U"Hello", 12);
    EXPECT_NEAR(word->getWidth(), points * 12 / 192, 0.01);
    // Mostly beyond the code page: the box, a little wider.
    EXPECT_DOUBLE_EQ(arial_word(state_, context_, U"\u4E2D\u6587a", 12)->getWidth(), 1.05 * 50);
}

TEST_F(MeasuredWidth, SizesThatAreNoSizeMeasureNothing)
{
    for (const double size : {0.0, -12.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(arial_word(state_, context_, U"Hello", size)->getWidth(), 0);
        pdfr::TextLine line(nullptr, 0, 700);
        auto word = arial_word(state_, context_, U"Hello", size);
        line.addWord(word.get());
        line.coalesce(nullptr);
        EXPECT_EQ(line.getWidth(), 0);
    }
}

TEST_F(MeasuredWidth, LinesAddABlankWhereTheirTextHasOne)
{
    pdfr::TextArena records;
    pdfr::TextLine line(nullptr, 0, 700);
    pdfr::TextWord* first = records.adopt(arial_word(state_, context_, U"ab", 10, 110));
    pdfr::TextWord* second = records.adopt(arial_word(state_, context_, U"cd", 10, 140));
    second->xMin = 130;
    first->charLen = 3;
    second->charPos = 10;  // apart in the content: no merge
    line.addWord(first);
    line.addWord(second);
    line.coalesce(nullptr);
    ASSERT_TRUE(first->spaceAfter);
    const double blank = pixels("Arial", 192, " ") / kPixelsPerPoint * 10 / 192;
    // The words, the blank between them, and one blank more.
    EXPECT_NEAR(line.getWidth(), first->getWidth() + second->getWidth() + 2 * blank, 1e-9);
}

}  // namespace
