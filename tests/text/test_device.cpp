// Words collected from fixture documents drawn at 72 dpi through the
// shared text device.
#include "link_pages.h"
#include "pdf_tdev.h"
#include "pdf_ulin.h"
#include "pdf_wdth.h"
#include "text_pages.h"
#include "type3_fixtures.h"
#include "tk_excep.h"

#include <poppler/Link.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using pdfr::pdf_text_device;

namespace {

using pdf_fixture::document;
using pdf_fixture::font;
using pdfr::TextWord;
using text_test::find_word;

constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;
// Points: the size of 10 point type in a Type 3 font, as collected.
constexpr double kType3SmallestSize = 9;
constexpr double kType3LargestSize = 12;

// The device collects in a page context of the shared profile; the plain
// fixture's has neither a width measurer nor rules, the fixtures below
// add one.
class TextDevice : public testing::Test {
protected:
    enum class measured { no, yes };
    enum class ruled { no, yes };
    explicit TextDevice(measured m = measured::no, ruled r = ruled::no)
        : widths_(m == measured::yes ? std::make_unique<pdfr::pdf_width_getter>() : nullptr),
          rules_(r == ruled::yes ? std::make_unique<pdfr::pdf_uline_processor>(false) : nullptr),
          context_(pdfr::shared_layout_profile(), rules_.get(), widths_.get())
    {
    }

    void collect(const document& doc) { collector_.collect(device_, doc); }
    void collect(const std::string& bytes) { collector_.collect(device_, bytes); }
    const pdfr::TextPage& page() const { return device_.text_page(); }
    std::vector<std::string> texts() const { return text_test::pooled_texts(page()); }

    // The words whose baseline lies at device y = base.
    std::vector<std::string> texts_on(double base) const
    {
        std::vector<std::string> found;
        for (const auto* w : text_test::pooled_words(page()))
            if (std::fabs(w->base - base) < 0.01)
                found.push_back(text_test::utf8(*w));
        return found;
    }

    std::unique_ptr<pdfr::pdf_width_getter> widths_;
    std::unique_ptr<pdfr::pdf_uline_processor> rules_;
    const pdfr::page_context context_;
    text_test::page_collector collector_;
    pdf_text_device device_{"ExcelOutputDev", false, context_};
};

class MeasuredTextDevice : public TextDevice {
protected:
    MeasuredTextDevice() : TextDevice(measured::yes) {}
};

class RuledTextDevice : public TextDevice {
protected:
    RuledTextDevice() : TextDevice(measured::no, ruled::yes) {}
};

TEST_F(TextDevice, AnswersAsATextDevice)
{
    EXPECT_TRUE(device_.upsideDown());
    EXPECT_TRUE(device_.useDrawChar());
    EXPECT_FALSE(device_.interpretType3Chars());
    EXPECT_FALSE(device_.needNonText());
}

TEST_F(TextDevice, SpacesEndWordsAndCountInTheirBytes)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Ab cd");
    collect(doc);
    const auto* ab = find_word(page(), "Ab");
    const auto* cd = find_word(page(), "cd");
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(texts().size(), 2u);
    EXPECT_EQ(ab->charPos, 0);
    EXPECT_EQ(ab->charLen, 3);
    EXPECT_EQ(cd->charPos, 3);
    EXPECT_EQ(cd->charLen, 2);
    EXPECT_EQ(page().collector().charPos, 5);
    EXPECT_DOUBLE_EQ(ab->base, kLetterHeight - 700);
    EXPECT_DOUBLE_EQ(ab->xMin, 72);
}

// A string drawn with a text rise (Ts), in the word processor's profile:
// a word on the risen baseline its glyphs stand on, up or down, also on a
// page the text is turned on; the text after it, the rise back at 0, is on
// the line's baseline again. (The other products keep such a string on
// the line's baseline: XmlAgent.ScriptsSetWithATextRiseStayInTheirWords.)
const char kRisenStrings[] = "BT /F0 10 Tf 100 600 Td (3) Tj /F0 6 Tf 2 Ts (rd) Tj 0 Ts /F0 10 Tf ( June) Tj ET\n"
                             "BT /F0 10 Tf 100 500 Td (H) Tj /F0 6 Tf -1.5 Ts (2) Tj 0 Ts /F0 10 Tf (O) Tj ET\n"
                             "BT /F0 10 Tf 0 1 -1 0 300 200 Tm (x) Tj /F0 6 Tf 3 Ts (n) Tj ET";

document risen_strings()
{
    document doc;
    auto& p = doc.add_page(kLetterWidth, kLetterHeight);
    p.text(72, 750, "x");  // makes /F0 Helvetica
    p.raw_content(kRisenStrings);
    return doc;
}

class WordTextDevice : public TextDevice {
protected:
    const pdfr::page_context word_context_{pdfr::word_layout_profile(false), nullptr, nullptr};
    pdf_text_device word_device_{"RtfOutputDev", false, word_context_};
};

TEST_F(WordTextDevice, StringDrawnWithATextRiseStandsOnItsRisenBaseline)
{
    collector_.collect(word_device_, risen_strings());
    const auto on = [this](double base) {
        std::vector<std::string> found;
        for (const auto* w : text_test::pooled_words(word_device_.text_page()))
            if (std::fabs(w->base - base) < 0.01)
                found.push_back(text_test::utf8(*w));
        return found;
    };
    EXPECT_EQ(on(kLetterHeight - 600), (std::vector<std::string>{"3", "June"}));
    EXPECT_EQ(on(kLetterHeight - 602), (std::vector<std::string>{"rd"}));
    EXPECT_EQ(on(kLetterHeight - 498.5), (std::vector<std::string>{"2"}));
    // Turned a quarter: the rise moves the glyphs left across the page.
    const auto* risen = find_word(word_device_.text_page(), "n");
    ASSERT_NE(risen, nullptr);
    EXPECT_DOUBLE_EQ(risen->base, 297);
}

struct spacing_case {
    double tc;  // character spacing, points (Helvetica 12: "A" is 8.004 wide)
    std::vector<std::string> words;
    friend void PrintTo(const spacing_case& k, std::ostream* os) { *os << k.tc << " Tc"; }
};

class CharacterSpacing : public TextDevice, public testing::WithParamInterface<spacing_case> {};

TEST_P(CharacterSpacing, GapsAndOverlapsInsideAStringEndWords)
{
    document doc;
    auto& p = doc.add_page(kLetterWidth, kLetterHeight);
    p.text(72, 750, "x");  // makes /F0 Helvetica
    p.raw_content("BT /F0 12 Tf " + std::to_string(GetParam().tc) + " Tc 72 600 Td (AB) Tj ET");
    collect(doc);
    EXPECT_EQ(texts_on(kLetterHeight - 600), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, CharacterSpacing,
    testing::Values(spacing_case{0, {"AB"}}, spacing_case{1, {"AB"}}, spacing_case{1.5, {"A", "B"}},
                    spacing_case{-2, {"AB"}}, spacing_case{-3, {"A", "B"}},
                    // The second letter drawn on the first: a duplicate,
                    // sorted before it (equal near edges).
                    spacing_case{-8.004, {"B", "A"}}));

TEST_F(TextDevice, FakeBoldCopiesStayApartWhileCollected)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight)
        .text(72, 600, "Bold", {.face = font::helvetica_bold})
        .text(72.3, 600, "Bold", {.face = font::helvetica_bold});
    collect(doc);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Bold", "Bold"}));
}

TEST_F(TextDevice, WidePageKeepsCharactersUpTo1583Points)
{
    document doc;
    // "M" is 10 points wide in Helvetica 12.
    doc.add_page(2000, 2000)
        .text(1500, 1900, "M")
        .text(1575, 1900, "MMMM")
        .text(1700, 1900, "Far")
        .text(100, 100, "Low")  // device y 1900
        .text(100, 1500, "High");
    collect(doc);
    EXPECT_EQ(page().pageWidth, 1583);
    EXPECT_EQ(page().pageHeight, 1583);
    EXPECT_EQ(texts_on(100), (std::vector<std::string>{"M", "M"}));
    EXPECT_NE(find_word(page(), "High"), nullptr);
    EXPECT_EQ(find_word(page(), "Low"), nullptr);
    EXPECT_EQ(find_word(page(), "Far"), nullptr);
}

struct face_case {
    font face;
    const char* fontId;
    const char* faceName;
    int sansSerif, serif, bold, italic;
    friend void PrintTo(const face_case& k, std::ostream* os) { *os << pdf_fixture::base_font_name(k.face); }
};

class FaceTable : public MeasuredTextDevice, public testing::WithParamInterface<face_case> {};

TEST_P(FaceTable, NamesTheFamilyAndStyle)
{
    const auto& k = GetParam();
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Word", {.face = k.face});
    collect(doc);
    const auto* w = find_word(page(), "Word");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fontId, k.fontId);
    EXPECT_EQ(w->faceName, k.faceName);
    EXPECT_EQ(w->sansSerif, k.sansSerif);
    EXPECT_EQ(w->serif, k.serif);
    EXPECT_EQ(w->bold, k.bold);
    EXPECT_EQ(w->italic, k.italic);
    EXPECT_EQ(w->decorative, 0);
    EXPECT_DOUBLE_EQ(w->fontSize, 12);
    // A space of the named face, measured: about a quarter of the size in
    // the proportional faces, 0.6 in Courier New (its whole pixels at 16
    // pixels to the em give 0.625).
    if (std::string(k.fontId) == "f30")
        EXPECT_NEAR(w->spaceWidth, 0.6, 0.03);
    else
        EXPECT_TRUE(w->spaceWidth > 0.2 && w->spaceWidth < 0.35) << w->spaceWidth;
}

INSTANTIATE_TEST_SUITE_P(
    StandardFonts, FaceTable,
    testing::Values(face_case{font::helvetica, "f10", "Arial", 1, 0, 0, 0},
                    face_case{font::helvetica_bold, "f10", "Arial", 1, 0, 1, 0},
                    face_case{font::helvetica_oblique, "f10", "Arial", 1, 0, 0, 1},
                    face_case{font::times_roman, "f20", "Times New Roman", 0, 1, 0, 0},
                    face_case{font::times_bold_italic, "f20", "Times New Roman", 0, 1, 1, 1},
                    face_case{font::courier, "f30", "Courier New", 0, 0, 0, 0},
                    face_case{font::courier_bold_oblique, "f30", "Courier New", 0, 0, 1, 1}));

TEST_F(TextDevice, WithoutWidthMeasurerSpaceWidthIsZero)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Word");
    collect(doc);
    const auto* w = find_word(page(), "Word");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->spaceWidth, 0);
}

TEST_F(MeasuredTextDevice, TinyTextIsKeptWithZeroSpaceWidth)
{
    document doc;
    // 0.5 points is less than one pixel: nothing to measure.
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "tiny", {.size = 0.5});
    collect(doc);
    const auto* w = find_word(page(), "tiny");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->spaceWidth, 0);
    EXPECT_EQ(page().collector().nTinyChars, 4);
}

struct colour_case {
    pdf_fixture::rgb colour;
    int r, g, b;
};

class FillColour : public TextDevice, public testing::WithParamInterface<colour_case> {};

TEST_P(FillColour, ComponentsRunFromZeroTo257)
{
    const auto& k = GetParam();
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Ink", {.colour = k.colour});
    collect(doc);
    const auto* w = find_word(page(), "Ink");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->colorR, k.r);
    EXPECT_EQ(w->colorG, k.g);
    EXPECT_EQ(w->colorB, k.b);
}

INSTANTIATE_TEST_SUITE_P(Colours, FillColour,
                         testing::Values(colour_case{pdf_fixture::black, 0, 0, 0},
                                         colour_case{pdf_fixture::red, 257, 0, 0},
                                         colour_case{pdf_fixture::white, 257, 257, 257},
                                         colour_case{{0.5, 0.25, 1}, 128, 64, 257}));

struct bullet_case {
    const char* text;  // UTF-8, drawn in WinAnsiEncoding
    int bullet;
};

class Bullet : public TextDevice, public testing::WithParamInterface<bullet_case> {};

TEST_P(Bullet, CodeAndCodePointBothBulletsAtTheWordStart)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, GetParam().text);
    collect(doc);
    const auto* w = find_word(page(), GetParam().text);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bullet, GetParam().bullet);
}

INSTANTIATE_TEST_SUITE_P(Texts, Bullet,
                         testing::Values(bullet_case{"\u00B7", 1},   // code 183
                                         bullet_case{"\u2022", 1},   // code 149, U+2022
                                         bullet_case{"\u00B7x", 1},  // only the first character counts
                                         bullet_case{"x\u00B7", 0},
                                         bullet_case{"\u2013", 0},  // code 150 is, U+2013 is not
                                         bullet_case{"o", 0}));

struct rotation_case {
    double angle;  // counter-clockwise, degrees
    int rot;
    int vertKind;
};

class Rotation : public TextDevice, public testing::WithParamInterface<rotation_case> {};

TEST_P(Rotation, FollowsTheTextDirection)
{
    const auto& k = GetParam();
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(300, 400, "Turn", {.angle_degrees = k.angle});
    collect(doc);
    const auto* w = find_word(page(), "Turn");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rot, k.rot);
    EXPECT_EQ(w->vertKind, k.vertKind);
    const double x = 300;
    const double y = kLetterHeight - 400;
    EXPECT_NEAR(w->startDevX, x, 1e-6);
    EXPECT_NEAR(w->startDevY, y, 1e-6);
    // The baseline lies across the reading direction; the word runs from
    // its start along it.
    switch (k.rot) {
    case 0:
        EXPECT_NEAR(w->base, y, 1e-6);
        EXPECT_NEAR(w->xMin, x, 1e-6);
        break;
    case 1:
        EXPECT_NEAR(w->base, x, 1e-6);
        EXPECT_NEAR(w->yMin, y, 1e-6);
        break;
    case 2:
        EXPECT_NEAR(w->base, y, 1e-6);
        EXPECT_NEAR(w->xMax, x, 1e-6);
        break;
    default:
        EXPECT_NEAR(w->base, x, 1e-6);
        EXPECT_NEAR(w->yMax, y, 1e-6);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, Rotation,
                         testing::Values(rotation_case{0, 0, 0}, rotation_case{90, 3, 2}, rotation_case{180, 2, 0},
                                         rotation_case{270, 1, 3}));

TEST_F(TextDevice, Type3SizeIsTheSizeItIsShownAt)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).type3_text(72, 600, "AB", 10);
    collect(doc);
    const auto* w = find_word(page(), "AB");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rot, 0);
    // Its glyphs are drawn in text space (squares of 0.8 em advancing one
    // em, whatever their names): an "m" a full em wide takes nothing off.
    EXPECT_NEAR(w->fontSize, 10, 1e-9);
}

TEST_F(RuledTextDevice, RuleUnderAWordMarksItUnderlined)
{
    // A black rule of the raster pass (pixels of 0.48 points) from x 70 to
    // 110 points, one point below the baseline of "Under".
    rules_->set_line(70 / pdfr::kPixelToPoint, 110 / pdfr::kPixelToPoint, 193, 195,
                   std::make_unique<pdfr::pending_stroke>());
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Under").text(200, 700, "Apart").text(72, 600, "Below");
    collect(doc);
    for (const auto& [text, underlined] : {std::pair{"Under", 1}, {"Apart", 0}, {"Below", 0}}) {
        const auto* w = find_word(page(), text);
        ASSERT_NE(w, nullptr) << text;
        EXPECT_EQ(w->ruleUnderlined, underlined) << text;
    }
}

// ---- links ------------------------------------------------------------------

const char kLinkedUri[] = "https://example.org/linked";

// "Linked" is drawn under a transform that moves it by (100, -50): its
// start point is (172, 650) in default user space. One link covers that
// place; another covers (72, 700), where the word would be if the
// transform were ignored.
document linked_page(int page_rotation)
{
    document doc;
    auto& p = doc.add_page(kLetterWidth, kLetterHeight);
    p.rotate(page_rotation);
    p.raw_content("q 1 0 0 1 100 -50 cm");
    p.text(72, 700, "Linked");
    p.raw_content("Q");
    p.text(72, 500, "Plain");
    p.link_uri({170, 645, 60, 20}, kLinkedUri);
    p.link_uri({70, 695, 60, 20}, "https://example.org/user-space");
    return doc;
}

class Links : public TextDevice, public testing::WithParamInterface<int> {};

TEST_P(Links, MatchWordStartsInDeviceSpace)
{
    collect(linked_page(GetParam()));
    const auto* linked = find_word(page(), "Linked");
    const auto* plain = find_word(page(), "Plain");
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(linked->uriAction, nullptr);
    EXPECT_EQ(linked->uriAction->getURI(), kLinkedUri);
    EXPECT_EQ(plain->uriAction, nullptr);
}

INSTANTIATE_TEST_SUITE_P(PageRotations, Links, testing::Values(0, 90));

// The same pages as the HTML page's link cases: the layout core gives a
// link to the words the HTML page links.
class SharedLinks : public TextDevice, public testing::WithParamInterface<link_pages::link_page> {};

TEST_P(SharedLinks, TakeTheWordsTheHtmlPageLinks)
{
    document doc;
    GetParam().draw(doc.add_page(link_pages::kWidth, link_pages::kHeight));
    collect(doc);
    for (const std::string& text : GetParam().linked) {
        const auto* w = find_word(page(), text);
        ASSERT_NE(w, nullptr) << text;
        ASSERT_NE(w->uriAction, nullptr) << text;
        EXPECT_EQ(w->uriAction->getURI(), link_pages::kUri) << text;
    }
    for (const std::string& text : GetParam().unlinked) {
        const auto* w = find_word(page(), text);
        ASSERT_NE(w, nullptr) << text;
        EXPECT_EQ(w->uriAction, nullptr) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(LinkPages, SharedLinks, testing::ValuesIn(link_pages::cases()));

TEST_F(TextDevice, LinkWithoutActionIsIgnored)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Here").link_uri({70, 690, 60, 20}, kLinkedUri);
    std::string bytes = doc.bytes();
    // Blank the action out; offsets stay right.
    const auto at = bytes.find("/A <<");
    ASSERT_NE(at, std::string::npos);
    const auto end = bytes.find(">>", at);
    ASSERT_NE(end, std::string::npos);
    bytes.replace(at, end + 2 - at, std::string(end + 2 - at, ' '));
    EXPECT_NO_THROW(collect(bytes));
    const auto* w = find_word(page(), "Here");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->uriAction, nullptr);
}

TEST_F(TextDevice, OnlyUriLinksCount)
{
    document doc;
    doc.add_page(kLetterWidth, kLetterHeight).text(72, 700, "Next").link_page({70, 690, 60, 20}, 1);
    doc.add_page(kLetterWidth, kLetterHeight);
    collect(doc);
    const auto* w = find_word(page(), "Next");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->uriAction, nullptr);
}

TEST_F(TextDevice, MissingLinkIsAnInternalError)
{
    EXPECT_THROW(device_.drawLink(nullptr), tk_mail_assertion);
}

// Words in a Type 3 font take the size of their type on the page, whatever
// the scale of the font's matrix (TeX's bitmap fonts on a grid of about 83
// units to the em, a 100-unit and a 1000-unit font, a slanted matrix, glyphs
// left in device pixels): 10 point type is 10 points, and the words of each
// line are the page's words.
class Type3Words : public TextDevice, public testing::WithParamInterface<type3_fixtures::font_shape> {};

TEST_P(Type3Words, TakeTheSizeOfTheirType)
{
    collect(type3_fixtures::page_pdf(GetParam()));
    const auto words = text_test::pooled_words(page());
    ASSERT_FALSE(words.empty());
    for (const auto* w : words) {
        EXPECT_GE(w->fontSize, kType3SmallestSize) << text_test::utf8(*w);
        EXPECT_LE(w->fontSize, kType3LargestSize) << text_test::utf8(*w);
    }
    std::istringstream first_line(type3_fixtures::kLines[0]);
    std::vector<std::string> expected;
    for (std::string word; first_line >> word;)
        expected.push_back(word);
    EXPECT_EQ(texts_on(kLetterHeight - type3_fixtures::kFirstBaseline), expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Type3Words, testing::ValuesIn(type3_fixtures::kShapes),
                         [](const testing::TestParamInfo<type3_fixtures::font_shape>& shape) {
                             return std::string(shape.param.name);
                         });

}  // namespace
