/*
 * Writes a version-3 compound file in one forward pass. compound_file collects streams under a
 * root entry. write() gives each stream a padded size and a start sector, plans the FAT and DIFAT
 * with plan_compound_layout, and emits header, stream bytes, FAT, DIFAT and directory in that
 * order. output_file does the byte output: it counts every byte it is asked to write, even failed
 * ones, and keeps failures for close() to report.
 */
#include "vnl_cfil.h"

#include "vnl_rcod.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kFatSectorMark = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSectorMark = 0xFFFFFFFC;
constexpr std::size_t kOutputBufferSize = 1 << 16; // bytes

std::uint32_t difat_sectors_for(std::uint32_t fat_sectors)
{
    if (fat_sectors <= kHeaderFatEntries)
        return 0;
    // Rounds up the FAT sectors that do not fit the header's list. With 240 FAT sectors, 131 are
    // left over, needing (131 + 126) / 127 = 2 DIFAT sectors.
    return (fat_sectors - kHeaderFatEntries + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector;
}

// The directory's order of names: shorter names first, then by the upper
// case of their characters.
bool name_before(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps characters above 0x7F from reaching toupper as negative
        // values.
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return false;
}

bool same_name(const std::string& a, const std::string& b)
{
    // Equal for names that differ only in letter case, so "book" and "BOOK" count as the same.
    return !name_before(a, b) && !name_before(b, a);
}

} // namespace

output_file::output_file() = default;

output_file::~output_file()
{
    // A file still open at destruction is closed here and the result is lost; callers that need it
    // call close() themselves.
    if (file_ != nullptr)
        close();
}

bool output_file::start(std::FILE* file)
{
    file_ = file;
    // Reset before the null check, so a failed open still leaves the position and failure flag
    // cleared.
    position_ = 0;
    failed_ = false;
    if (file_ == nullptr)
        return false;
    buffer_ = std::make_unique<char[]>(kOutputBufferSize);
    // setvbuf must come before any output on the stream. buffer_ outlives the FILE because the
    // destructor closes the file before its members are destroyed.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kOutputBufferSize);
    return true;
}

bool output_file::open(const std::string& path)
{
    return start(std::fopen(path.c_str(), "wb"));
}

bool output_file::open(int descriptor)
{
    // The duplicate is marked close-on-exec, and fclose later closes only it, so the caller's
    // descriptor stays open.
    const int copy = descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
    if (copy < 0)
        return false;
    std::FILE* file = ::fdopen(copy, "wb");
    // When fdopen fails the copy is closed here; start(nullptr) then reports false.
    if (file == nullptr)
        ::close(copy);
    return start(file);
}

void output_file::write_byte(std::uint8_t value)
{
    if (std::fputc(value, file_) == EOF)
        failed_ = true;
    // The position advances even on failure, so later offsets stay consistent with the planned
    // layout.
    ++position_;
}

void output_file::write_u16(std::uint16_t value)
{
    // Low byte first: 0x003E goes out as 3E 00.
    const char bytes[2] = {static_cast<char>(value), static_cast<char>(value >> 8)};
    write_bytes(bytes, 2);
}

void output_file::write_u32(std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    write_bytes(bytes, 4);
}

void output_file::write_bytes(const void* data, std::size_t count)
{
    if (count > 0 && std::fwrite(data, 1, count, file_) != count)
        failed_ = true;
    position_ += count;
}

void output_file::write_fill(std::uint8_t value, std::uint64_t count)
{
    char block[kSectorSize];
    std::fill(block, block + kSectorSize, static_cast<char>(value));
    while (count > 0) {
        // Written in chunks of at most one sector from a stack block. A count of 1000 becomes 512
        // and 488 bytes; a count of 0 writes nothing.
        const std::uint64_t n = std::min<std::uint64_t>(count, kSectorSize);
        write_bytes(block, n);
        count -= n;
    }
}

bool output_file::close()
{
    if (file_ == nullptr)
        return false;
    bool ok = !failed_ && std::ferror(file_) == 0;
    // fflush sits on the left of &&, so it and fclose run even after an earlier failure.
    ok = std::fflush(file_) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

std::uint64_t compound_layout::file_size() const
{
    const std::uint64_t sectors = std::uint64_t{stream_sectors} + fat_sectors + difat_sectors + directory_sectors;
    // The extra sector is the header. With D=18, F=1, X=0 and S=1, the file is 512 * 21 = 10752
    // bytes.
    return kSectorSize * (1 + sectors);
}

compound_layout plan_compound_layout(std::uint32_t stream_sectors, std::uint32_t directory_sectors)
{
    compound_layout layout;
    layout.stream_sectors = stream_sectors;
    layout.directory_sectors = directory_sectors;
    // F grows from 1 until the FAT has an entry for every sector, its own and the DIFAT's
    // included. With D=200 and S=1, F=1 gives 128 < 202, and F=2 gives 256 >= 203. The loop ends
    // because each step adds 128 entries and needs at most two more.
    std::uint64_t fat = 1;
    for (;;) {
        const std::uint64_t x = difat_sectors_for(static_cast<std::uint32_t>(fat));
        if (kFatEntriesPerSector * fat >= std::uint64_t{stream_sectors} + fat + x + directory_sectors) {
            layout.fat_sectors = static_cast<std::uint32_t>(fat);
            layout.difat_sectors = static_cast<std::uint32_t>(x);
            return layout;
        }
        ++fat;
    }
}

std::uint64_t padded_stream_size(std::uint64_t length)
{
    const std::uint64_t rounded = (length + kSectorSize - 1) / kSectorSize * kSectorSize;
    // Shorter streams are raised to the cutoff so that none goes to a mini stream: 5000 gives
    // 5120, while 100 and 0 both give 4096.
    return std::max<std::uint64_t>(rounded, kMiniStreamCutoff);
}

compound_file::compound_file()
{
    directory_entry root;
    root.name = "Root Entry";
    root.type = 5;
    // The root is always entry 0, so loops over streams start at index 1.
    entries_.push_back(root);
}

bool compound_file::add_stream(std::string_view path, stream_source& source)
{
    std::vector<std::string_view> pieces;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        // Empty pieces are dropped, so "/Book", "Book" and "//Book/" all name Book.
        if (!piece.empty())
            pieces.push_back(piece);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    if (pieces.size() != 1 || pieces[0].size() > kMaxStreamName)
        return false;
    const std::string name(pieces[0]);
    // Starts at 1 so the root's name is never compared; the comparison ignores letter case.
    for (std::size_t i = 1; i < entries_.size(); ++i)
        if (same_name(entries_[i].name, name))
            return false;
    directory_entry entry;
    entry.name = name;
    entry.data = &source;
    entries_.push_back(entry);
    return true;
}

// The streams under the root form a binary search tree in the directory's
// name order. Built from the sorted names by taking the middle one as the
// root of each subtree, it is balanced: all of it black except the nodes
// below the largest perfect tree, which are red leaves. For the workbook's
// three names this is SummaryInformation with Book to its left and
// DocumentSummaryInformation to its right, all black.
void compound_file::link_tree()
{
    // Stream indices are sorted instead of the entries themselves, so entries keep their added
    // order and the links refer to those indices.
    std::vector<std::uint32_t> order(entries_.size() - 1);
    std::iota(order.begin(), order.end(), 1U);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t a, std::uint32_t b) { return name_before(entries_[a].name, entries_[b].name); });
    unsigned perfect_depth = 0; // depths below this one are complete
    // For 4 streams this stops at 2. Middle-first building puts sorted positions 2, 1 and 3 at
    // depths 0 and 1, and position 0 becomes the one red leaf at depth 2.
    while ((std::size_t{2} << perfect_depth) - 1 <= order.size())
        ++perfect_depth;

    // Works over the half-open range [first, last) and returns kNone for an empty range, which
    // ends each branch.
    auto build = [&](auto&& self, std::size_t first, std::size_t last, unsigned depth) -> std::uint32_t {
        if (first >= last)
            return directory_entry::kNone;
        const std::size_t middle = first + (last - first) / 2;
        directory_entry& node = entries_[order[middle]];
        node.colour = depth >= perfect_depth ? 0 : 1;
        node.left = self(self, first, middle, depth + 1);
        node.right = self(self, middle + 1, last, depth + 1);
        return order[middle];
    };
    entries_[0].child = build(build, 0, order.size(), 0);
}

const std::vector<directory_entry>& compound_file::entries()
{
    // The tree is rebuilt on each call so the links match every stream added so far.
    link_tree();
    return entries_;
}

int compound_file::write(output_file& out)
{
    link_tree();
    std::uint64_t sectors = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        directory_entry& entry = entries_[i];
        const std::uint64_t length = entry.data->length();
        if (length > kMaxStreamLength)
            return wb_too_large;
        // Start sectors follow each other without gaps. Streams of 5000 and 100 bytes take 10 and
        // 8 sectors, starting at 0 and 10.
        entry.size = padded_stream_size(length);
        entry.start_sector = static_cast<std::uint32_t>(sectors);
        sectors += entry.size / kSectorSize;
    }
    const auto directory_sectors =
        static_cast<std::uint32_t>((entries_.size() * kDirectoryEntrySize + kSectorSize - 1) / kSectorSize);
    // Both size checks return before any byte is written.
    if (sectors > kMaxStreamLength / kSectorSize)
        return wb_too_large;
    const compound_layout layout = plan_compound_layout(static_cast<std::uint32_t>(sectors), directory_sectors);

    write_header(out, layout);
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        directory_entry& entry = entries_[i];
        const std::uint64_t start = out.position();
        const std::uint64_t length = entry.data->length();
        // The second length() call must match the first, because the sector plan already relies on
        // it. A mismatch stops the write with the file partly written.
        if (!entry.data->write_to(out) || out.position() - start != length)
            return wb_internal_error;
        out.write_fill(0, entry.size - length);
    }
    write_fat(out, layout);
    write_difat(out, layout);
    write_directory(out, layout);
    return wb_ok;
}

void compound_file::write_header(output_file& out, const compound_layout& layout) const
{
    out.write_bytes(kSignature, sizeof kSignature);
    out.write_fill(0, 16);      // class id
    out.write_u16(0x003E);      // minor version
    out.write_u16(3);           // major version
    out.write_u16(0xFFFE);      // byte order
    out.write_u16(9);           // sector size 2^9
    out.write_u16(6);           // mini sector size 2^6
    out.write_fill(0, 6);
    out.write_u32(0);           // directory sectors: 0 in version 3
    out.write_u32(layout.fat_sectors);
    out.write_u32(layout.first_directory_sector());
    out.write_u32(0);           // transaction signature
    out.write_u32(kMiniStreamCutoff);
    out.write_u32(kEndOfChain); // no mini FAT
    out.write_u32(0);           // mini FAT sectors
    const std::uint32_t first_fat = layout.stream_sectors;
    // The FAT sectors follow the streams directly, so the DIFAT begins at sector D + F.
    out.write_u32(layout.difat_sectors > 0 ? first_fat + layout.fat_sectors : kEndOfChain);
    out.write_u32(layout.difat_sectors);
    const std::uint32_t listed = std::min(layout.fat_sectors, kHeaderFatEntries);
    for (std::uint32_t i = 0; i < listed; ++i)
        out.write_u32(first_fat + i);
    // Unused slots of the header's 109 get the free-sector value. The header comes to 76 fixed
    // bytes plus 436 bytes of list, exactly one sector.
    out.write_fill(0xFF, 4 * std::uint64_t{kHeaderFatEntries - listed});
}

void compound_file::write_fat(output_file& out, const compound_layout& layout) const
{
    std::uint64_t entries = 0;
    std::uint32_t sector = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        const auto count = static_cast<std::uint32_t>(entries_[i].size / kSectorSize);
        // Each stream's chain points each sector to the next one and ends its last sector with
        // end-of-chain. A stream of 8 sectors starting at 10 writes 11 to 17, then the end mark.
        for (std::uint32_t k = 1; k < count; ++k)
            out.write_u32(sector + k);
        out.write_u32(kEndOfChain);
        sector += count;
        entries += count;
    }
    for (std::uint32_t i = 0; i < layout.fat_sectors; ++i)
        out.write_u32(kFatSectorMark);
    for (std::uint32_t i = 0; i < layout.difat_sectors; ++i)
        out.write_u32(kDifatSectorMark);
    const std::uint32_t directory = layout.first_directory_sector();
    for (std::uint32_t k = 1; k < layout.directory_sectors; ++k)
        out.write_u32(directory + k);
    out.write_u32(kEndOfChain);
    entries += std::uint64_t{layout.fat_sectors} + layout.difat_sectors + layout.directory_sectors;
    // plan_compound_layout guarantees that 128 F covers every entry written, so this count cannot
    // go negative.
    out.write_fill(0xFF, 4 * (std::uint64_t{kFatEntriesPerSector} * layout.fat_sectors - entries));
}

void compound_file::write_difat(output_file& out, const compound_layout& layout) const
{
    const std::uint32_t first_fat = layout.stream_sectors;
    const std::uint32_t first_difat = first_fat + layout.fat_sectors;
    // DIFAT sectors continue the list where the header's 109 slots stop. With F=240, the first
    // lists FAT sectors 109 to 235, and the second lists 236 to 239 followed by 123 free slots.
    std::uint32_t fat = kHeaderFatEntries;
    for (std::uint32_t d = 0; d < layout.difat_sectors; ++d) {
        for (std::uint32_t i = 0; i < kDifatEntriesPerSector; ++i, ++fat)
            out.write_u32(fat < layout.fat_sectors ? first_fat + fat : kFreeSector);
        out.write_u32(d + 1 < layout.difat_sectors ? first_difat + d + 1 : kEndOfChain);
    }
}

void compound_file::write_directory(output_file& out, const compound_layout& layout) const
{
    record_buffer sector;
    for (const directory_entry& entry : entries_)
        write_directory_entry(sector, entry);
    // The directory sectors hold the live entries followed by unused entries up to the end of the
    // last sector.
    const std::uint64_t unused = std::uint64_t{layout.directory_sectors} * kSectorSize - sector.length();
    out.write_bytes(sector.data(), sector.length());
    // Unused entries: no name, no links, type 0.
    for (std::uint64_t i = 0; i < unused / kDirectoryEntrySize; ++i) {
        // 64 name bytes, the name length, type and colour; the 12 bytes of 0xFF that follow are
        // the three links set to none.
        out.write_fill(0, 68);
        out.write_fill(0xFF, 12);
        out.write_fill(0, 48);
    }
}

void write_directory_entry(record_buffer& out, const directory_entry& entry)
{
    // Each 8-bit character becomes one UTF-16 little-endian code unit with a zero high byte.
    for (const char c : entry.name) {
        out.append_byte(static_cast<std::uint8_t>(c));
        out.append_byte(0);
    }
    out.append_fill(0, 64 - 2 * entry.name.size());
    // The length is in bytes and includes the terminating null: "Book" gives 10. A name of at most
    // 31 characters leaves room for that terminator within the 64 bytes.
    out.append_u16(static_cast<std::uint16_t>((entry.name.size() + 1) * 2));
    out.append_byte(entry.type);
    out.append_byte(entry.colour);
    out.append_u32(entry.left);
    out.append_u32(entry.right);
    out.append_u32(entry.child);
    out.append_fill(0, 16); // class id
    out.append_u32(0);      // state bits
    out.append_fill(0, 16); // creation and modification times
    out.append_u32(entry.start_sector);
    out.append_u32(static_cast<std::uint32_t>(entry.size));
    // The size's upper 32 bits stay 0, since write() keeps every stream within 32 bits.
    out.append_u32(0);
}
