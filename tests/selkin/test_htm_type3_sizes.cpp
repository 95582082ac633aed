// Lines in a Type 3 font are written at the size of their type on the page,
// whatever the scale of the font's matrix: the glyphs of TeX's bitmap fonts
// (a grid of about 83 units to the em), of a 100-unit and a 1000-unit font,
// of a slanted matrix and of a font left in device pixels, all drawn as 10
// point type, are written at about 10 pixels, not spread by letter spacing,
// their words as the page has them.
#include "htm_support.h"
#include "type3_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using type3_fixtures::font_shape;

constexpr double kSmallestSize = 9;     // pixels: 10 point type written
constexpr double kLargestSize = 12;
constexpr double kMostSpreading = 0.05;  // em

// The number after `key` in a style that starts at `from`, or `absent`.
double style_number(const std::string& html, std::size_t from, const std::string& key, double absent)
{
    const std::size_t end = html.find('>', from);
    const std::size_t at = html.find(key, from);
    return at == std::string::npos || at > end ? absent : std::stod(html.substr(at + key.size()));
}

class Type3Sizes : public testing::TestWithParam<font_shape> {};

TEST_P(Type3Sizes, LinesTakeTheSizeOfTheirType)
{
    const std::string html =
        htm_test::page_of_bytes(type3_fixtures::page_pdf(GetParam()), std::string("type3-") + GetParam().name);
    EXPECT_EQ(htm_test::line_texts(html),
              std::vector<std::string>(std::begin(type3_fixtures::kLines), std::end(type3_fixtures::kLines)));
    for (std::size_t at = html.find("<span id=\"_"); at != std::string::npos; at = html.find("<span id=\"_", at + 1)) {
        const double size = style_number(html, at, "font-size:", 0);
        EXPECT_GE(size, kSmallestSize) << html;
        EXPECT_LE(size, kLargestSize) << html;
        EXPECT_LE(style_number(html, at, "letter-spacing:", 0), kMostSpreading) << html;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Type3Sizes, testing::ValuesIn(type3_fixtures::kShapes),
                         [](const testing::TestParamInfo<font_shape>& shape) { return std::string(shape.param.name); });

}  // namespace
