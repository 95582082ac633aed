#include "pdf_wdth.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
