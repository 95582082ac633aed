// The XML writer's pieces: the character mapping, the tag set, the region
// writer on hand-made regions, and the device's frame of the document.
#include "../regions/regions_support.h"
#include "XMLOutputDev.h"
#include "qln_conv.h"
#include "xml_regn.h"
#include "xml_tags.h"
#include "xml_text.h"

#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "pdf_ulin.h"
#include "tk_excep.h"

#include <poppler/PDFDoc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using pdfr::kTemporarySuffix;
using pdfr::pdf_global_params;
using pdfr::pdf_open_document;

namespace fs = std::filesystem;

namespace {

std::string mapped(std::vector<Unicode> codes)
{
    std::string out;
    xml_append_text(out, codes.data(), codes.size());
    return out;
}

struct char_case {
    std::vector<Unicode> codes;
    std::string xml;
};

TEST(XmlText, MapsEveryCodePointToAsciiOrNothing)
{
    const char_case cases[] = {
        {{'A', 'z', '0', ' ', '(', ';', '=', '@', '~'}, "Az0 (;=@~"},
        {{'<', '>', '&', '"', '\''}, "&#x3C;&#x3E;&#x26;&#x22;&#x27;"},
        {{'!', '#', '$', '%', '?'}, "&#x21;&#x23;&#x24;&#x25;&#x3F;"},
        {{0xE9, 0x7F, 0xFF}, "&#xE9;&#x7F;&#xFF;"},
        // The typographic forms keep their plain spelling.
        {{0x2013, 0x2018, 0x2019, 0x201C, 0x201D}, "-''\"\""},
        {{0xFB00, 0xFB01, 0xFB03, 0x0B, 0x0C, 0x0E}, "fffiffifffiffi"},
        // Other characters past Latin-1 are kept as references, not lost.
        {{0x20AC, 0x4E2D, 0x1F600, 0x0141}, "&#x20AC;&#x4E2D;&#x1F600;&#x141;"},
        {{0x10041}, "&#x10041;"},
        // Tab, line feed and carriage return are allowed; other controls,
        // surrogates and non-characters are not.
        {{0x09, 0x0A, 0x0D}, "&#x09;&#x0A;&#x0D;"},
        {{0x00, 0x01, 0x1F, 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0x110000}, ""},
    };
    for (const char_case& c : cases)
        EXPECT_EQ(mapped(c.codes), c.xml);
}

TEST(XmlText, EmptyPiecesWriteNoLine)
{
    std::string out;
    xml_put(out, "<page>");
    xml_put(out, "");
    xml_put(out, "text");
    EXPECT_EQ(out, "<page>\ntext\n");
}

TEST(XmlTags, NamesAreCheckedAndKept)
{
    xml_tags tags;
    EXPECT_EQ(tags.open_page(), "<page>");
    EXPECT_EQ(tags.close_row(), "</row>");
    EXPECT_EQ(tags.name(xml_tag::cell), "cell");

    const std::pair<const char*, bool> names[] = {
        {"", true},     {"par", true},   {"_x9", true},  {"Z_1", true},   {"a-b", false},
        {"a b", false}, {"1st", false},  {"-", false},   {"caf\xC3\xA9", false}, {"a:b", false},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(xml_tags::is_valid_name(name), valid) << name;

    tags.set_par("para");
    try {
        tags.set_par("a-b");
        FAIL() << "accepted an invalid name";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 1);
        EXPECT_EQ(e.message(), kInvalidXmlTag);
    }
    EXPECT_EQ(tags.open_par(), "<para>");

    tags.set_row("");
    EXPECT_EQ(tags.open_row(), "");
    EXPECT_EQ(tags.close_row(), "");

    // A name from the settings store that XML cannot hold gives way to the default.
    tags.restore(xml_tag::par, "two words");
    EXPECT_EQ(tags.open_par(), "<par>");
    tags.restore(xml_tag::line, "");
    EXPECT_EQ(tags.open_line(), "");
    tags.restore(xml_tag::page, "sheet");
    EXPECT_EQ(tags.close_page(), "</sheet>");

    EXPECT_THROW(xml_tags::make_tag(nullptr, "x"), tk_mail_assertion);
    EXPECT_THROW(xml_tags::make_tag("", "x"), tk_mail_assertion);
}

// ---- the region writer -------------------------------------------------------

using regions_test::line_desc;

void set_text(pdfr::TextLine& line, const std::string& text)
{
    line.text.assign(text.begin(), text.end());
    line.len = static_cast<int>(text.size());
}

class RegionWriter : public testing::Test {
protected:
    // ruled: every region is taken for a ruled table's, whatever its lines name.
    std::string write_page(const std::vector<pdfr::reg_item>& tables = {}, bool ruled = false)
    {
        auto built = page_.build(tables);
        if (ruled)
            for (const auto& region : built->regions)
                region->ruleWidth20 = 10;
        pdfr::ColumnGrid grid;
        grid.build(built->regions);
        std::string out;
        xml_region_writer writer(out, tags_, grid, tables, regions_test::kSize);
        for (const auto& region : built->regions)
            writer.write_region(*region);
        return out;
    }
    // Names the lines of all blocks so far in order.
    void name_lines(const std::vector<std::string>& texts)
    {
        std::size_t i = 0;
        for (pdfr::TextBlock* blk : page_.blocks())
            for (pdfr::TextLine* line = blk->lines; line != nullptr; line = line->next)
                if (i < texts.size())
                    set_text(*line, texts[i++]);
    }

    xml_tags tags_;
    regions_test::page_lines page_;
};

TEST_F(RegionWriter, RowsOfAColumnRun)
{
    // Two lines side by side on one baseline make one row; a lone tiny
    // character is skipped.
    std::vector<pdfr::TextLine*> lines = {
        page_.line({.x0 = 72, .x1 = 200, .base = 100}),
        page_.line({.x0 = 300, .x1 = 400, .base = 100}),
        page_.line({.x0 = 72, .x1 = 72.1, .base = 112, .chars = 1}),
        page_.line({.x0 = 72, .x1 = 200, .base = 124}),
    };
    const char* texts[] = {"left", "right", ".", "a<b"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        set_text(*lines[i], texts[i]);
    std::string out;
    pdfr::ColumnGrid grid;
    xml_region_writer writer(out, tags_, grid, {}, regions_test::kSize);
    writer.write_lines(lines);
    EXPECT_EQ(out, "<column>\n<row>\nleft right \n</row>\n<row>\na&#x3C;b \n</row>\n</column>\n");

    out.clear();
    writer.write_lines({});
    EXPECT_EQ(out, "");
}

TEST_F(RegionWriter, RuledTableWritesEveryCellInOrder)
{
    const pdfr::reg_item table = regions_test::ruled_table(1, 3, 2, 72, 272, 100, 190);
    std::vector<line_desc> cells = regions_test::cell_lines(table, 3, 2);
    cells.erase(cells.begin() + 1);  // the second cell stays empty
    page_.block(cells);
    name_lines({"a", "c", "d", "e", "f"});
    const std::string out = write_page({table});
    // The region has one column per table column, so each row is a par.
    EXPECT_EQ(out,
              "<par>\n<line>\na\n</line>\n<line>\n</line>\n</par>\n<par>\n<line>\nc\n</line>\n"
              "<line>\nd\n</line>\n</par>\n<par>\n<line>\ne\n</line>\n<line>\nf\n</line>\n</par>\n");
}

TEST_F(RegionWriter, RowWithoutFirstCellStillStartsAPar)
{
    // Rows 2 and 3 have nothing in their first column: each is still a
    // par of its own, its empty cell first.
    const pdfr::reg_item table = regions_test::ruled_table(1, 3, 2, 72, 272, 100, 190);
    std::vector<line_desc> cells = regions_test::cell_lines(table, 3, 2);
    cells.erase(cells.begin() + 4);
    cells.erase(cells.begin() + 2);
    page_.block(cells);
    name_lines({"a", "b", "d", "f"});
    EXPECT_EQ(write_page({table}),
              "<par>\n<line>\na\n</line>\n<line>\nb\n</line>\n</par>\n<par>\n<line>\n</line>\n"
              "<line>\nd\n</line>\n</par>\n<par>\n<line>\n</line>\n<line>\nf\n</line>\n</par>\n");
}

TEST_F(RegionWriter, RuledTableWithUnknownNumberIsStillWritten)
{
    // The lines name table 7, which the page does not have: their text is
    // written as an unruled grid rather than lost.
    const pdfr::reg_item named = regions_test::ruled_table(7, 1, 2, 72, 272, 100, 130);
    const pdfr::reg_item present = regions_test::ruled_table(1, 1, 2, 72, 272, 300, 330);
    page_.block(regions_test::cell_lines(named, 1, 2));
    name_lines({"left", "right"});
    const std::string out = write_page({present}, true);
    EXPECT_NE(out.find("left"), std::string::npos) << out;
    EXPECT_NE(out.find("right"), std::string::npos) << out;
}

TEST_F(RegionWriter, CellIndexPastTheTableIsStillWritten)
{
    const pdfr::reg_item table = regions_test::ruled_table(1, 1, 2, 72, 272, 100, 130);
    std::vector<line_desc> cells = regions_test::cell_lines(table, 1, 2);
    cells[1].cellId = pdfr::cell_id::make(1, 5);  // table 1 has cells 0 and 1 only
    page_.block(cells);
    name_lines({"left", "right"});
    const std::string out = write_page({table}, true);
    EXPECT_NE(out.find("left"), std::string::npos) << out;
    EXPECT_NE(out.find("right"), std::string::npos) << out;
}

TEST_F(RegionWriter, NewspaperColumnsBecomeATableOfColumnRuns)
{
    page_.block(regions_test::paragraph(72, 290, 100, 6));
    page_.block(regions_test::paragraph(322, 540, 100, 6));
    name_lines({"l1", "l2", "l3", "l4", "l5", "l6", "r1", "r2", "r3", "r4", "r5", "r6"});
    const std::string out = write_page();
    std::string expected = "<par>\n<table>\n";
    for (const char side : {'l', 'r'}) {
        expected += "<column>\n";
        for (int i = 1; i <= 6; ++i)
            expected += std::string("<row>\n") + side + std::to_string(i) + " \n</row>\n";
        expected += "</column>\n";
    }
    expected += "</table>\n</par>\n";
    EXPECT_EQ(out, expected);
}

TEST_F(RegionWriter, EmptyParNameLeavesParagraphsOut)
{
    page_.block(regions_test::paragraph(72, 400, 100, 3));
    name_lines({"one", "two", "three"});
    tags_.set_par("");
    const std::string out = write_page();
    EXPECT_EQ(out.find("par>"), std::string::npos) << out;
    for (const char* text : {"one", "two", "three"})
        EXPECT_NE(out.find(text), std::string::npos) << out;
}

// ---- the device's frame ------------------------------------------------------

class XmlDevice : public testing::Test {
protected:
    // A folder of the case's own: the checks for temporary files beside the
    // destination see no other test's files.
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("xml_device_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        path_ = folder_ / "doc.xml";
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string contents() const
    {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    quilan_convertor convertor_;
    // No page is drawn: a context without rules or measurer.
    const pdfr::page_context context_{pdfr::shared_layout_profile()};
    fs::path folder_;
    fs::path path_;
};

TEST_F(XmlDevice, DocumentWithoutPagesIsTheFrameOnly)
{
    {
        XMLOutputDev device(path_.c_str(), convertor_.tags(), context_);
        EXPECT_TRUE(device.isOk());
        EXPECT_TRUE(device.finish());
    }
    EXPECT_EQ(contents(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document>\n</document>");
}

// A device that does not finish (a failed run) leaves the destination as
// it was, and no partial file beside it.
TEST_F(XmlDevice, UnfinishedDeviceLeavesTheDestinationAsItWas)
{
    {
        std::ofstream old(path_, std::ios::binary);
        old << "old document";
    }
    {
        XMLOutputDev device(path_.c_str(), convertor_.tags(), context_);
    }
    EXPECT_EQ(contents(), "old document");
    for (const auto& entry : fs::directory_iterator(path_.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(kTemporarySuffix), std::string::npos) << entry.path();
}

TEST_F(XmlDevice, UnopenableDestinationIsNotOk)
{
    XMLOutputDev device((path_.string() + "/inside").c_str(), convertor_.tags(), context_);
    EXPECT_FALSE(device.isOk());
    EXPECT_FALSE(device.finish());
    EXPECT_THROW(XMLOutputDev(nullptr, convertor_.tags(), context_), tk_mail_assertion);
}

TEST_F(XmlDevice, NoPasswordInTheSettingsStore)
{
    const fs::path config = fs::temp_directory_path() / ("xml_config_" + std::to_string(::getpid()));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    convertor_.password = "secret";
    convertor_.tags().set_line("ln");
    ASSERT_TRUE(convertor_.serialize(true));
    std::string stored;
    for (const auto& entry : fs::recursive_directory_iterator(config))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            stored += std::string(std::istreambuf_iterator<char>(in), {});
        }
    // The store keeps values as hex digits.
    EXPECT_EQ(stored.find("736563726574"), std::string::npos) << stored;  // "secret"
    EXPECT_NE(stored.find(":6c6e"), std::string::npos) << stored;         // "ln"
    convertor_.tags().set_line("other");
    ASSERT_TRUE(convertor_.serialize(false));
    EXPECT_EQ(convertor_.tags().open_line(), "<ln>");
    fs::remove_all(config);
}

// A device whose font change meets an internal error.
class failing_font_device : public XMLOutputDev {
public:
    using XMLOutputDev::XMLOutputDev;
    void updateFont(GfxState*) override
    {
        guarded([] { TK_CHECK(false); });
    }
};

TEST(XmlDeviceErrors, ErrorInsideTheDrawingIsRaisedAfterIt)
{
    // The internal error met inside a callback must not travel through the
    // library: it is raised once the drawing has returned.
    const fs::path pdf = fs::temp_directory_path() / ("xml_device_error_" + std::to_string(::getpid()) + ".pdf");
    pdf_fixture::document doc;
    doc.add_page(612, 792).text(72, 700, "Hello");
    doc.save(pdf);
    pdf_global_params params;
    xml_tags tags;
    pdfr::pdf_uline_processor processor(true);
    const pdfr::page_context context(pdfr::shared_layout_profile(), &processor);
    const auto opened = pdf_open_document(pdf.string(), std::nullopt, std::nullopt);
    failing_font_device device("-", tags, context);
    EXPECT_NO_THROW(opened->displayPage(&device, 1, 72, 72, 0, false, true, true));
    EXPECT_THROW(device.rethrow_pending(), tk_mail_assertion);
    EXPECT_NO_THROW(device.rethrow_pending());
    fs::remove(pdf);
}

}  // namespace
