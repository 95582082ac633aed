// The workbook's interface: the dump and its return codes, the labels'
// text, and the file as a whole.
#include "vnl_book.h"
#include "vnl_cfil.h"
#include "vnl_cp.h"
#include "vnl_props.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using wbtest::u16;
using wbtest::u32;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The call returns wb_no_sheet before any file is made.
TEST(WorkbookDump, WithoutASheetCreatesNoFile)
{
    const std::string path = wbtest::temp_path("nosheet.xls");
    workbook book;
    EXPECT_EQ(book.dump(path), wb_no_sheet);
    EXPECT_FALSE(exists(path));
}

TEST(WorkbookDump, IntoAMissingFolderCannotOpen)
{
    // Nothing creates this folder, so opening book.xls inside it fails.
    const std::string path = wbtest::temp_path("no_such_folder") + "/book.xls";
    workbook book;
    book.sheet("S")->label(0, 0, "x");
    EXPECT_EQ(book.dump(path), wb_cannot_open);
    EXPECT_FALSE(exists(path));
}

// Opening /dev/full succeeds but every write to it fails for want of space, so this reaches the
// write error rather than the open error.
TEST(WorkbookDump, AFullDeviceIsAWriteFailure)
{
    if (!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    workbook book;
    book.sheet("S")->label(0, 0, "x");
    EXPECT_EQ(book.dump("/dev/full"), wb_write_failed);
}

// 14336 bytes is 28 sectors of 512; two dumps of one book give equal bytes, so a dump can be
// repeated with the same result.
TEST(WorkbookDump, TheSmallestWorkbookIs14336BytesAndDumpsAgainAlike)
{
    const std::string first = wbtest::temp_path("small1.xls");
    const std::string second = wbtest::temp_path("small2.xls");
    workbook book;
    book.sheet("Page_1")->label(0, 0, "x");
    ASSERT_EQ(book.dump(first), wb_ok);
    ASSERT_EQ(book.dump(second), wb_ok);
    const auto a = wbtest::read_file(first);
    const auto b = wbtest::read_file(second);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    EXPECT_EQ(a.size(), 14336U);
    EXPECT_EQ(a, b);
}

// The file read back: the Book stream is the generator's output, padded;
// the property streams hold their fixed blocks.
TEST(WorkbookDump, TheFileHoldsTheThreeStreams)
{
    const std::string path = wbtest::temp_path("streams.xls");
    workbook book;
    worksheet* s = book.sheet("Page_1");
    // 600 labels over five columns give the Book stream many rows and blocks.
    for (int r = 0; r < 600; ++r)
        s->label(r, r % 5, "row " + std::to_string(r));
    ASSERT_EQ(book.dump(path), wb_ok);
    wbtest::compound_reader reader;
    const std::string problem = reader.load(path);
    std::filesystem::remove(path);
    ASSERT_EQ(problem, "");
    const auto expected = wbtest::book_stream(book);
    auto stored = reader.stream("Book");
    // The file keeps the stream in whole sectors; padded_stream_size gives that stored size, and
    // only the first expected.size() bytes are compared.
    ASSERT_EQ(stored.size(), padded_stream_size(expected.size()));
    stored.resize(expected.size());
    EXPECT_EQ(stored, expected);

    const auto summary = make_summary_information();
    const auto& block = *summary.buffers()[0];
    // The stream's name begins with the byte 5, written in octal; its 4608 bytes are nine sectors,
    // and the first buffer of the summary must open it.
    const auto stored_summary = reader.stream("\005SummaryInformation");
    ASSERT_EQ(stored_summary.size(), 4608U);
    EXPECT_TRUE(std::equal(block.data(), block.data() + block.length(), stored_summary.begin()));
}

// UTF-8 input and the bytes the label must hold.
struct text_case {
    const char* name;
    std::string utf8;
    std::string written; // Windows-1252
};

void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }

class LabelText : public testing::TestWithParam<text_case> {};

TEST_P(LabelText, IsWrittenInWindows1252)
{
    workbook book;
    label_cell* c = book.sheet("S")->label(0, 0, GetParam().utf8);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(), GetParam().written);
    // record_size is 12 bytes plus the text as written, not as given.
    EXPECT_EQ(c->record_size(), 12 + GetParam().written.size());
}

// Code points that Windows-1252 lacks, the C1 controls among them, become one '?' each, as does
// each byte of broken UTF-8; a text of more than 255 characters becomes its first 252 followed by
// "...".
const text_case kTexts[] = {
    {"Ascii", "Total 12.5", "Total 12.5"},
    {"Empty", "", ""},
    {"Latin1", "\u00E9\u00E8 \u00C6\u00DF\u00FF\u00A0", "\xE9\xE8 \xC6\xDF\xFF\xA0"},
    {"HighControls", "\u20AC\u201A\u0192\u2026\u0160\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u2122\u0178",
     "\x80\x82\x83\x85\x8A\x91\x92\x93\x94\x95\x96\x97\x99\x9F"},
    {"C1ControlsAreNotCharacters", "\u0081\u009D", "??"},
    {"OtherScripts", "\u010C\u4E2D\U0001F600x", "???x"},
    {"TruncatedSequence", "ab\xC3", "ab?"},
    {"StrayContinuation", "\x80" "a", "?a"},
    {"BrokenSequence", "\xC3(", "?("},
    {"Overlong", "\xC0\xAF", "??"},
    {"Surrogate", "\xED\xA0\x80", "???"},
    {"Exactly255", std::string(255, 'a'), std::string(255, 'a')},
    {"Cut256", std::string(256, 'a'), std::string(252, 'a') + "..."},
    {"Cut300", std::string(300, 'b'), std::string(252, 'b') + "..."},
    // Counted in characters as written, not in UTF-8 bytes.
    {"Accented255", [] {
         std::string s;
         for (int i = 0; i < 255; ++i)
             s += "\u00E9";
         return s;
     }(),
     std::string(255, '\xE9')},
    {"EmbeddedZero", std::string("a\0b", 3), std::string("a\0b", 3)},
};

INSTANTIATE_TEST_SUITE_P(Cases, LabelText, testing::ValuesIn(kTexts),
                         wbtest::by_name<text_case>);

TEST(LabelText, ManyLabelsKeepTheirOwnText)
{
    workbook book;
    worksheet* s = book.sheet("S");
    std::vector<label_cell*> cells;
    for (int i = 0; i < 5000; ++i)
        cells.push_back(s->label(i / 10, i % 10, std::string(static_cast<std::size_t>(i % 200), 'a' + i % 26)));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(cells[static_cast<std::size_t>(i)]->text(),
                  std::string(static_cast<std::size_t>(i % 200), 'a' + i % 26));
}

TEST(WorkbookCells, CellsGivenAnXfShareIt)
{
    workbook book;
    worksheet* s = book.sheet("S");
    label_cell* a = s->label(0, 0, "a");
    a->set_wrap(true);
    xf_entry* xf = a->xf();
    const std::uint16_t before = xf->use_count;
    // Passing an existing XF shares it and raises its use_count by one.
    label_cell* b = s->label(1, 0, "b", xf);
    EXPECT_EQ(b->xf(), xf);
    EXPECT_EQ(xf->use_count, before + 1);
}

} // namespace
