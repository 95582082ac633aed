// The compound file: sector counts, padding, the header, FAT, DIFAT and
// directory as a reader follows them.
#include "vnl_cfil.h"
#include "vnl_rcod.h"
#include "wb_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using wbtest::u16;
using wbtest::u32;

// One row of the layout table: for a count D of data sectors, the FAT and DIFAT sector counts
// plan_compound_layout must choose and the sector where the directory then starts. In every row
// below, directory_sector equals D + fat_sectors + difat_sectors, so the directory follows the
// data, FAT and DIFAT sectors.
struct layout_case {
    std::uint32_t stream_sectors;
    std::uint32_t fat_sectors;
    std::uint32_t difat_sectors;
    std::uint32_t directory_sector;
};

// Lets gtest show a failing parameter by its data sector count rather than as raw bytes.
void PrintTo(const layout_case& c, std::ostream* os) { *os << "D=" << c.stream_sectors; }

class CompoundLayout : public testing::TestWithParam<layout_case> {};

TEST_P(CompoundLayout, HasJustEnoughFatSectors)
{
    const layout_case& c = GetParam();
    const compound_layout l = plan_compound_layout(c.stream_sectors);
    EXPECT_EQ(l.fat_sectors, c.fat_sectors);
    EXPECT_EQ(l.difat_sectors, c.difat_sectors);
    EXPECT_EQ(l.first_directory_sector(), c.directory_sector);
    // The file is one 512-byte header plus sectors 0 through the directory sector; for D = 25 that
    // is 512 * 28 = 14336 bytes, the size TheSmallestFileHas14336Bytes expects.
    EXPECT_EQ(l.file_size(), 512ULL * (1 + c.directory_sector + 1));
    // Every sector needs one 4-byte FAT entry, 128 to a 512-byte sector: the data sectors, the FAT
    // sectors themselves, the DIFAT sectors and the one directory sector. For D = 127 one FAT
    // sector would need 129 entries, so two are planned (130 entries, room for 256).
    const std::uint64_t needed = std::uint64_t{c.stream_sectors} + l.fat_sectors + l.difat_sectors + 1;
    EXPECT_GE(128ULL * l.fat_sectors, needed);
    // Minimality: with one FAT sector fewer the entries would no longer fit.
    EXPECT_LT(128ULL * (l.fat_sectors - 1), needed) << "one FAT sector fewer would not do";
}

// The header lists at most 109 FAT sectors, and each DIFAT sector adds 127 more, so 236 FAT
// sectors fill the first DIFAT sector. For D = 13842, 13842 + 109 + 1 = 13952 entries fill 109 FAT
// sectors exactly.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, CompoundLayout,
    testing::Values(layout_case{25, 1, 0, 26},          // the smallest workbook
                    layout_case{126, 1, 0, 127},        // 128 entries: the FAT sector is full
                    layout_case{127, 2, 0, 129},        // one more entry needs a second one
                    layout_case{13842, 109, 0, 13951},  // the most the header lists
                    layout_case{13843, 110, 1, 13954},  // the first DIFAT sector
                    layout_case{29970, 236, 1, 30207},  // the first DIFAT sector full
                    layout_case{29971, 237, 2, 30210})); // a second DIFAT sector

// Streams shorter than 4096 bytes grow to 4096, and longer ones round up to a whole 512-byte
// sector (4097 becomes 4608). No stream stays below the 4096-byte mini-stream cutoff, so the file
// needs no mini FAT.
TEST(CompoundLayout, StreamsArePaddedToWholeSectorsAndTheCutoff)
{
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 4096}, {1, 4096}, {4095, 4096}, {4096, 4096}, {4097, 4608}, {4107, 4608}, {4608, 4608}, {4609, 5120}};
    for (auto [length, padded] : cases)
        EXPECT_EQ(padded_stream_size(length), padded) << length;
}

// Bytes i * 31 mod 251: no two neighbouring sectors look alike.
class pattern_source : public stream_source {
public:
    // short_by makes write_to emit fewer bytes than length() announces, so the writer's length
    // check can be exercised.
    explicit pattern_source(std::uint64_t length, std::uint64_t short_by = 0) : length_(length), short_by_(short_by) {}
    std::uint64_t length() override { return length_; }
    bool write_to(output_file& out) override
    {
        std::vector<std::uint8_t> data(length_ - short_by_);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = byte(i);
        out.write_bytes(data.data(), data.size());
        return true;
    }
    // Example: byte(9) = 279 mod 251 = 28. The same function writes the stream and checks every
    // byte read back.
    static std::uint8_t byte(std::size_t i) { return static_cast<std::uint8_t>(i * 31 % 251); }

private:
    std::uint64_t length_;
    std::uint64_t short_by_;
};

// One written file: Book's unpadded length and the FAT and DIFAT sector counts its header must
// record.
struct file_case {
    const char* name;
    std::uint64_t book; // bytes; the property streams are 4107 and 4096
    std::uint32_t fat_sectors;
    std::uint32_t difat_sectors;
};

void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }

class CompoundFile : public testing::TestWithParam<file_case> {};

TEST_P(CompoundFile, ReadsBackThroughHeaderDifatFatAndDirectory)
{
    const file_case& c = GetParam();
    pattern_source book(c.book), summary(4107), document(4096);
    compound_file file;
    // Both property stream names begin with byte 5, as the compound file format names property
    // sets.
    ASSERT_TRUE(file.add_stream("/Book", book));
    ASSERT_TRUE(file.add_stream("/\005SummaryInformation", summary));
    ASSERT_TRUE(file.add_stream("/\005DocumentSummaryInformation", document));
    const std::string path = wbtest::temp_path(std::string("compound_") + c.name + ".cfb");
    output_file out;
    ASSERT_TRUE(out.open(path));
    ASSERT_EQ(file.write(out), wb_ok);
    ASSERT_TRUE(out.close());

    wbtest::compound_reader reader;
    const std::string problem = reader.load(path);
    // The file is removed before any assertion, because a failing ASSERT returns at once and would
    // leave the temp file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(problem, "");
    // Data sectors are Book padded, plus 4608 for the 4107-byte summary stream, plus 4096 for the
    // other. For Smallest: (4096 + 4608 + 4096) / 512 = 25.
    const std::uint32_t d =
        static_cast<std::uint32_t>((padded_stream_size(c.book) + 4608 + 4096) / 512);
    const compound_layout layout = plan_compound_layout(d);
    EXPECT_EQ(reader.file.size(), layout.file_size());
    const std::uint8_t* h = reader.file.data();
    // Header fields sit at fixed offsets: the signature, minor version 0x3E, major version 3 and
    // sector shift 9 (512-byte sectors). The FAT count is at 44, the first directory sector at 48,
    // the mini FAT start at 60, the first DIFAT sector at 68, the DIFAT count at 72, and the
    // header's list of FAT sectors starts at 76.
    EXPECT_EQ(wbtest::hex(h, 8), "D0 CF 11 E0 A1 B1 1A E1");
    EXPECT_EQ(u16(h + 24), 0x3E);
    EXPECT_EQ(u16(h + 26), 3);
    EXPECT_EQ(u16(h + 30), 9);
    EXPECT_EQ(u32(h + 44), c.fat_sectors);
    EXPECT_EQ(u32(h + 72), c.difat_sectors);
    EXPECT_EQ(u32(h + 48), d + c.fat_sectors + c.difat_sectors);
    EXPECT_EQ(u32(h + 60), 0xFFFFFFFEU) << "no mini FAT";
    // With DIFAT sectors present, offset 68 holds the first one's number, which this test does not
    // pin down.
    if (c.difat_sectors == 0) {
        EXPECT_EQ(u32(h + 68), 0xFFFFFFFEU);
    }
    // The first unused slot of the header's FAT list is free (0xFFFFFFFF). With 109 FAT sectors or
    // more, every slot is in use and there is nothing to check.
    if (c.fat_sectors < 109) {
        EXPECT_EQ(u32(h + 76 + 4 * c.fat_sectors), 0xFFFFFFFFU);
    }

    // The FAT marks its own sectors, the DIFAT sectors and the directory.
    for (std::uint32_t i = 0; i < c.fat_sectors; ++i)
        ASSERT_EQ(reader.fat_sectors[i], d + i);
    // 0xFFFFFFFD marks FAT sectors and 0xFFFFFFFC marks DIFAT sectors, so a reader never takes
    // them for stream data.
    for (std::uint32_t i = 0; i < c.fat_sectors; ++i)
        EXPECT_EQ(reader.fat[d + i], 0xFFFFFFFDU);
    for (std::uint32_t i = 0; i < c.difat_sectors; ++i)
        EXPECT_EQ(reader.fat[d + c.fat_sectors + i], 0xFFFFFFFCU);
    const std::uint32_t directory = d + c.fat_sectors + c.difat_sectors;
    // The directory fits in one sector, so its chain ends at once with 0xFFFFFFFE.
    EXPECT_EQ(reader.fat[directory], 0xFFFFFFFEU);
    // Entries past the directory, up to the end of the last FAT sector, are free; for Smallest
    // that is entries 27 to 127.
    for (std::size_t i = directory + 1; i < reader.fat.size(); ++i)
        ASSERT_EQ(reader.fat[i], 0xFFFFFFFFU) << "unused entry " << i;

    // The root plus the three streams. The root is type 5, and its child is entry 2, the middle of
    // the three names in the format's order (length first). Entry 1 is on its left and entry 3 on
    // its right, and colour 1 marks every node black.
    ASSERT_EQ(reader.entries.size(), 4U);
    EXPECT_EQ(reader.entries[0].name, "Root Entry");
    EXPECT_EQ(reader.entries[0].type, 5);
    EXPECT_EQ(reader.entries[0].child, 2U);
    EXPECT_EQ(reader.entries[2].left, 1U);
    EXPECT_EQ(reader.entries[2].right, 3U);
    for (const auto& e : reader.entries)
        EXPECT_EQ(e.colour, 1) << e.name;

    const wbtest::bytes data = reader.stream("Book");
    // The directory records the padded length, not c.book, and the bytes past c.book read back as
    // zeros.
    ASSERT_EQ(data.size(), padded_stream_size(c.book));
    EXPECT_EQ(reader.entries[1].size, data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(data[i], i < c.book ? pattern_source::byte(i) : 0) << "byte " << i;
    // The 4107-byte stream reads back padded to 4608.
    EXPECT_EQ(reader.stream("\005SummaryInformation").size(), 4608U);
    EXPECT_EQ(reader.stream("\005DocumentSummaryInformation").size(), 4096U);
}

// The two property streams take 17 sectors, which is why lengths are written as (D - 17) * 512.
// Difat ends 100 bytes short of a sector to check that padding rounds up.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CompoundFile,
    testing::Values(file_case{"Smallest", 100, 1, 0},                  // D = 25
                    file_case{"FullFatSector", 109 * 512, 1, 0},       // D = 126
                    file_case{"SecondFatSector", 110 * 512, 2, 0},     // D = 127
                    file_case{"Fat109", (13842 - 17) * 512, 109, 0},
                    file_case{"Difat", (13843 - 17) * 512 - 100, 110, 1},
                    file_case{"TwoDifat", (29971 - 17) * 512, 237, 2}),
    wbtest::by_name<file_case>);

// 28 sectors of 512 bytes: the header, 25 data sectors, one FAT sector and the directory.
TEST(CompoundFile, TheSmallestFileHas14336Bytes)
{
    pattern_source book(4096), summary(4107), document(4096);
    compound_file file;
    file.add_stream("/Book", book);
    file.add_stream("/\005SummaryInformation", summary);
    file.add_stream("/\005DocumentSummaryInformation", document);
    const std::string path = wbtest::temp_path("smallest.cfb");
    output_file out;
    ASSERT_TRUE(out.open(path));
    ASSERT_EQ(file.write(out), wb_ok);
    ASSERT_TRUE(out.close());
    const auto bytes = wbtest::read_file(path);
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 14336U);
    const auto& entries = file.entries();
    // Streams are laid out in the order added. Book takes sectors 0 to 7 (4096 bytes), the summary
    // stream takes 8 to 16 (4608 padded), and the last stream starts at 17.
    EXPECT_EQ(entries[1].start_sector, 0U);
    EXPECT_EQ(entries[2].start_sector, 8U);
    EXPECT_EQ(entries[3].start_sector, 17U);
    // The directory in sector 26: the Book entry's bytes.
    const std::uint8_t* book_entry = bytes.data() + 512 * 27 + 128;
    // The name in 16-bit code units, ending with a zero unit.
    EXPECT_EQ(wbtest::hex(book_entry, 10), "42 00 6F 00 6F 00 6B 00 00 00");
    // From offset 64: a name length of 10 bytes ((4 + 1) * 2), type 2 for a stream, colour 1, and
    // no left, right or child entry.
    EXPECT_EQ(wbtest::hex(book_entry + 64, 16), "0A 00 02 01 FF FF FF FF FF FF FF FF FF FF FF FF");
    // From offset 116: start sector 0, then the size as a 64-bit value, 0x1000 = 4096.
    EXPECT_EQ(wbtest::hex(book_entry + 116, 12), "00 00 00 00 00 10 00 00 00 00 00 00");
}

TEST(CompoundFile, AStreamOfAnotherLengthThanAnnouncedIsAnError)
{
    // Announces 5000 bytes but writes 4999; write must notice the difference and return
    // wb_internal_error.
    pattern_source book(5000, 1);
    compound_file file;
    file.add_stream("/Book", book);
    const std::string path = wbtest::temp_path("short.cfb");
    output_file out;
    ASSERT_TRUE(out.open(path));
    EXPECT_EQ(file.write(out), wb_internal_error);
    out.close();
    std::filesystem::remove(path);
}

TEST(CompoundFile, AddStreamRefusesWhatItCannotHold)
{
    pattern_source s(10);
    compound_file file;
    EXPECT_TRUE(file.add_stream("/Book", s));
    EXPECT_FALSE(file.add_stream("/Book", s)) << "the same name";
    // "//BOOK/" is refused as the same name as "/Book": the extra slashes do not make a new name,
    // and case is ignored.
    EXPECT_FALSE(file.add_stream("//BOOK/", s)) << "names compare without case";
    EXPECT_FALSE(file.add_stream("/a/b", s)) << "no storages";
    EXPECT_FALSE(file.add_stream("/", s));
    // 32 characters are refused and 31 accepted; 31 characters plus the terminator fill the
    // 64-byte name field in 16-bit units.
    EXPECT_FALSE(file.add_stream("/" + std::string(32, 'n'), s));
    EXPECT_TRUE(file.add_stream("/" + std::string(31, 'n'), s));
    // The root entry and the two accepted streams.
    EXPECT_EQ(file.entries().size(), 3U);
}

} // namespace
