// Rotated lines in text boxes: which lines share a box, in what order,
// and how one box holds its rows.
#include "rtf_lines.h"
#include "rtf_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using rtf_test::made_lines;

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string text_of(const pdfr::TextLine& line)
{
    std::string text;
    for (const pdfr::TextWord* w = line.words; w != nullptr; w = w->next)
        for (const Unicode c : w->text)
            text += static_cast<char>(c);
    return text;
}

// A rotated line as the page shows it: baseline `base` across the page
// (an x), running along y from `from` to `to` (points, y down), its box
// 12 points across on the side rotation puts the glyphs.
struct turned_line {
    std::string text;
    double base = 0;
    double from = 0;
    double to = 0;
    int block = -1;  // lines of one block share its number; -1: a block of its own
};

struct grouping_case {
    const char* name;
    int rot;
    std::vector<turned_line> lines;                // as the layout lists them
    std::vector<std::vector<std::string>> groups;  // each box's lines in reading order
};

std::vector<const pdfr::TextLine*> make(made_lines& made, int rot, const std::vector<turned_line>& lines)
{
    std::vector<const pdfr::TextLine*> result;
    std::map<int, pdfr::TextBlock*> blocks;
    for (const turned_line& t : lines) {
        std::u32string text(t.text.begin(), t.text.end());
        pdfr::TextLine* line = made.line({{.text = text, .x0 = 0, .x1 = 1}}, t.base, rot);
        // Rotation 3 sets its glyphs left of the baseline, rotation 1 right of it.
        line->xMin = rot == 3 ? t.base - 9 : t.base - 3;
        line->xMax = rot == 3 ? t.base + 3 : t.base + 9;
        line->yMin = t.from;
        line->yMax = t.to;
        if (t.block >= 0) {
            const auto known = blocks.find(t.block);
            if (known != blocks.end())
                line->blk = known->second;
            else
                blocks.emplace(t.block, line->blk);
        }
        result.push_back(line);
    }
    return result;
}

TEST(RotatedBoxes, LinesShareABoxInReadingOrder)
{
    const grouping_case cases[] = {
        // Four lines of a paragraph read upwards: the leftmost first,
        // whatever order the layout lists them in.
        {"a block read upwards", 3,
         {{"third", 328, 400, 600, 0}, {"first", 300, 400, 600, 0}, {"fourth", 342, 450, 600, 0},
          {"second", 314, 400, 600, 0}},
         {{"first", "second", "third", "fourth"}}},
        // Read downwards: the rightmost first.
        {"a block read downwards", 1,
         {{"first", 342, 200, 400, 0}, {"second", 328, 200, 400, 0}, {"third", 314, 200, 400, 0},
          {"fourth", 300, 200, 350, 0}},
         {{"first", "second", "third", "fourth"}}},
        // A table turned a quarter, every cell a block of its own: rows
        // 20 points apart, cells 130 points apart along them, each row's
        // cells from the bottom up.
        {"a turned table", 3,
         {{"c02", 150, 200, 240}, {"c01", 150, 330, 370}, {"c00", 150, 460, 500}, {"c12", 170, 200, 240},
          {"c11", 170, 330, 370}, {"c10", 170, 460, 500}, {"c22", 190, 200, 240}, {"c21", 190, 330, 370},
          {"c20", 190, 460, 500}},
         {{"c00", "c01", "c02", "c10", "c11", "c12", "c20", "c21", "c22"}}},
        // Rows two and a half sizes apart, along the page from each other:
        // lines of boxes of their own, in the order listed.
        {"lines far apart", 3,
         {{"alpha", 100, 300, 500}, {"beta", 250, 300, 500}, {"gamma", 400, 300, 500}},
         {{"alpha"}, {"beta"}, {"gamma"}}},
        // One line beside another, apart across but not overlapping along:
        // no box for both.
        {"beside, not along", 3, {{"low", 150, 600, 700}, {"high", 165, 100, 200}}, {{"low"}, {"high"}}},
    };
    for (const grouping_case& c : cases) {
        made_lines made;
        const auto lines = make(made, c.rot, c.lines);
        const auto groups = rtf_page_writer::rotatedGroups(lines);
        std::vector<std::vector<std::string>> texts;
        for (const auto& group : groups) {
            texts.emplace_back();
            for (const pdfr::TextLine* line : group)
                texts.back().push_back(text_of(*line));
        }
        EXPECT_EQ(texts, c.groups) << c.name;
    }
}

TEST(RotatedBoxes, LinesOfTwoRotationsNeverShareABox)
{
    made_lines made;
    auto lines = make(made, 3, {{"up", 150, 200, 300}});
    const auto down = make(made, 1, {{"down", 150, 200, 300}});
    lines.insert(lines.end(), down.begin(), down.end());
    EXPECT_EQ(rtf_page_writer::rotatedGroups(lines).size(), 2u);
}

// A turned table: a box for each cell, as deep as its line and placed
// across so that a reader setting its baseline 4/5 of that depth from its
// top sets it where the page has it; no tab stops in the boxes; after the
// last box the rows for readers without shapes, a paragraph a row, its
// cells apart by tab stops at their places along the row.
TEST(RotatedBoxes, ATurnedTableHasABoxForEachCell)
{
    made_lines made;
    const auto lines = make(made, 3,
                            {{"c00", 150, 460, 500}, {"c01", 150, 330, 370}, {"c10", 170, 460, 500},
                             {"c11", 170, 330, 370}});
    const auto groups = rtf_page_writer::rotatedGroups(lines);
    ASSERT_EQ(groups.size(), 1u);
    std::string out;
    rtf_page_writer::dumpBoxedLines(out, groups.front(), rtf_colour_list{});
    EXPECT_EQ(count_of(out, "{\\*\\shp\\shpleft"), 4u) << out;
    // Rotation 3: glyphs left of the baseline (150), 12 points deep; the
    // box from 9.6 points left of the baseline, 5% longer up the page.
    const std::string c00 = "{\\*\\shp\\shpleft2808\\shptop9160\\shpright3048\\shpbottom10000\n";
    EXPECT_EQ(out.find(c00), 0u) << out;
    EXPECT_NE(out.find("{\\*\\shp\\shpleft3208\\shptop6560\\shpright3448\\shpbottom7400\n"), std::string::npos)
        << "c11: " << out;
    EXPECT_EQ(count_of(out, "{\\sp{\\sn txflTextFlow}{\\sv 2}}{\\shptxt \\pard\\plain\\sl-240\\slmult0 "), 4u) << out;
    const auto shape_end = out.find("}}}{\\shprslt{\\pard\\plain ");
    ASSERT_NE(shape_end, std::string::npos) << out;
    const std::string boxes = out.substr(0, shape_end);
    const std::string result = out.substr(shape_end);
    EXPECT_EQ(boxes.find("\\tab"), std::string::npos) << boxes;
    EXPECT_EQ(count_of(boxes, "\\par\n}}}"), 3u) << boxes;  // the fourth ends at the result
    // The cells in reading order, then the rows: the second cell 130
    // points on along, the second row 20 points after the first.
    EXPECT_LT(boxes.find("c00"), boxes.find("c01"));
    EXPECT_LT(boxes.find("c01"), boxes.find("c10"));
    EXPECT_LT(boxes.find("c10"), boxes.find("c11"));
    EXPECT_EQ(count_of(result, "\\par\n"), 2u) << result;
    EXPECT_EQ(count_of(result, "\\tx2600 "), 2u) << result;
    EXPECT_EQ(count_of(result, "\\tab "), 2u) << result;
    EXPECT_LT(result.find("c01"), result.find("\\par\n"));
    EXPECT_LT(result.find("\\par\n"), result.find("c10"));
    EXPECT_NE(result.find("\\sl-400\\slmult0"), std::string::npos) << result;
    EXPECT_TRUE(out.ends_with("\\par\n}}")) << out;
}

// A turned block (rows of a line each): one box, a paragraph a line, the
// box's first line set with its baseline where the page has it, and the
// same rows after the shape.
TEST(RotatedBoxes, ATurnedBlockIsOneBox)
{
    made_lines made;
    // Read downwards: glyphs right of the baseline, lines leftwards.
    const auto lines = make(made, 1, {{"first", 342, 200, 400, 0}, {"second", 328, 200, 400, 0}});
    const auto groups = rtf_page_writer::rotatedGroups(lines);
    ASSERT_EQ(groups.size(), 1u);
    std::string out;
    rtf_page_writer::dumpBoxedLines(out, groups.front(), rtf_colour_list{});
    EXPECT_EQ(count_of(out, "{\\*\\shp\\shpleft"), 1u) << out;
    // Across from the second line's own box (328 + 9.6 - 12 points) to 342 + 9.6.
    EXPECT_EQ(out.find("{\\*\\shp\\shpleft6512\\shptop4000\\shpright7032\\shpbottom8200\n"), 0u) << out;
    const auto shape_end = out.find("}}}{\\shprslt{\\pard\\plain ");
    ASSERT_NE(shape_end, std::string::npos) << out;
    for (const std::string& part : {out.substr(0, shape_end), out.substr(shape_end)}) {
        EXPECT_EQ(count_of(part, "\\par\n"), 2u) << part;
        EXPECT_NE(part.find("\\sl-240\\slmult0\\li0 "), std::string::npos) << part;
        EXPECT_NE(part.find("\\sl-280\\slmult0\\li0 "), std::string::npos) << part;
        EXPECT_LT(part.find("first"), part.find("second"));
    }
}

}  // namespace
