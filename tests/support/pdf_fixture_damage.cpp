// Damaged files for error tests: cut short, cross-reference table off target, noise, and
// fixture documents written again with one object damaged (a pages tree that loops, a kid
// that is no page, a page whose contents are no stream, a content stream cut short or
// whose /Length lies, form fields that name each other).
#include "pdf_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pdf_fixture::damage {

// A `keep` past the end returns the whole file, and a `keep` of zero returns an empty string.
std::string truncated(std::string_view pdf, std::size_t keep) {
    return std::string(pdf.substr(0, std::min(keep, pdf.size())));
}

// The edit works in place on the last table, so every replacement of an entry keeps the file's
// length and the other offsets stay where they were.
std::string broken_xref(std::string_view pdf) {
    constexpr std::size_t kShift = 7;  // bytes by which every offset misses its target
    constexpr std::size_t kEntryBytes = 20;
    constexpr std::size_t kOffsetDigits = 10;
    std::string out(pdf);
    // The newline in the pattern keeps the search on the keyword line itself. The table search
    // then runs backwards from that line, so only a table before it counts.
    const std::size_t startxref = out.rfind("startxref\n");
    const std::size_t xref = out.rfind("xref\n0 ", startxref);
    if (startxref == std::string::npos || xref == std::string::npos) {
        throw std::invalid_argument("pdf_fixture: no xref table to break");
    }
    // Entries follow the subsection header line "0 N".
    std::size_t entry = out.find('\n', xref + 5) + 1;
    // Each entry is 20 bytes: 10 offset digits, a space, 5 generation digits, a space, the type
    // letter and a two-byte end of line. The walk stops at the trailer or at the last entry that
    // fits before startxref.
    for (; entry + kEntryBytes <= startxref && out.compare(entry, 7, "trailer") != 0;
         entry += kEntryBytes) {
        // The type letter sits 17 bytes into the entry. Free entries ('f') keep their offsets.
        if (out[entry + kEntryBytes - 3] != 'n') {
            continue;
        }
        // For example, "0000000015" becomes 22 and is written back as "0000000022", still 10
        // digits, so the entry keeps its width.
        const std::size_t offset = std::stoul(out.substr(entry, kOffsetDigits)) + kShift;
        std::array<char, 16> digits{};
        std::snprintf(digits.data(), digits.size(), "%010zu", offset);
        out.replace(entry, kOffsetDigits, digits.data());
    }
    // The offset is the digits after "startxref\n". Here the new number may have one more digit
    // (for example, 9995 becomes 10002), which changes no offset because nothing that the table
    // points at comes after it.
    const std::size_t number_start = startxref + 10;
    const std::size_t number_end = out.find('\n', number_start);
    const std::size_t offset = std::stoul(out.substr(number_start, number_end - number_start));
    out.replace(number_start, number_end - number_start, std::to_string(offset + kShift));
    return out;
}

// The bytes are xorshift32 output, one low byte a step, so the same size and seed give the same
// bytes.
std::string garbage(std::size_t size, std::uint32_t seed) {
    std::string out;
    out.reserve(size);
    // A zero state would stay zero in xorshift and give only zero bytes, so a seed of 0 runs as 1.
    std::uint32_t state = seed == 0 ? 1 : seed;
    while (out.size() < size) {
        // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out.push_back(static_cast<char>(state & 0xFF));
    }
    // This keeps the first byte from being the '%' that a PDF header starts with.
    if (!out.empty() && out[0] == '%') {
        out[0] = '#';
    }
    return out;
}

namespace {

// These are the exact byte layouts that document::bytes() writes. Parsing depends on them, and
// text() writes them back.
constexpr std::size_t kXrefEntryBytes = 20;
constexpr std::string_view kEndObject = "\nendobj\n";
constexpr std::string_view kStreamStart = ">>\nstream\n";
constexpr std::string_view kStreamEnd = "\nendstream";

// Every failure to find the expected layout comes here as std::invalid_argument.
[[noreturn]] void not_a_fixture(const std::string& what) {
    throw std::invalid_argument("pdf_fixture: " + what);
}

// The number is read from the run of decimal digits that starts at `at` and stops at the first
// non-digit. It throws when `at` holds no digit, including when `at` is past the end.
std::size_t number_at(std::string_view text, std::size_t at) {
    std::size_t value = 0;
    std::size_t end = at;
    for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
        value = value * 10 + static_cast<std::size_t>(text[end] - '0');
    }
    if (end == at) {
        not_a_fixture("no number where one belongs");
    }
    return value;
}

// The number of the object that `key` refers to in `dictionary` ("/Pages 2 0 R").
std::size_t reference_after(std::string_view dictionary, std::string_view key) {
    // The first occurrence counts. The number starts one byte (the space) past the key, so "/Pages
    // 2 0 R" gives 2.
    const std::size_t at = dictionary.find(key);
    if (at == std::string_view::npos) {
        not_a_fixture("no " + std::string(key));
    }
    return number_at(dictionary, at + key.size() + 1);
}

// A file of document::bytes(): its header, the bodies of objects 1..N and the trailer
// dictionary's entries after /Size, written again by text().
struct object_file {
    std::string header;
    std::vector<std::string> bodies;  // object n at n - 1
    std::string trailer_entries;

    explicit object_file(std::string_view pdf) {
        const std::size_t startxref = pdf.rfind("startxref\n");
        if (startxref == std::string_view::npos) {
            not_a_fixture("no startxref");
        }
        // The table must begin exactly at the offset that startxref gives.
        const std::size_t xref = number_at(pdf, startxref + 10);
        if (pdf.substr(xref, 7) != "xref\n0 ") {
            not_a_fixture("no cross-reference table at startxref");
        }
        // The "0 N" header counts the free entry 0 too, so the objects are 1 to N - 1.
        const std::size_t count = number_at(pdf, xref + 7);
        const std::size_t first_entry = pdf.find('\n', xref + 7) + 1;
        std::vector<std::size_t> offsets;
        for (std::size_t n = 1; n < count; ++n) {
            // Entry n lies n x 20 bytes after the first, and entry 0 (the free one) is skipped.
            // Only the leading offset digits are read.
            offsets.push_back(number_at(pdf, first_entry + n * kXrefEntryBytes));
        }
        if (offsets.empty()) {
            not_a_fixture("no objects");
        }
        // The header is everything before object 1.
        header = std::string(pdf.substr(0, offsets.front()));
        for (std::size_t n = 1; n < count; ++n) {
            const std::size_t start = offsets[n - 1];
            const std::string opening = std::to_string(n) + " 0 obj\n";
            const std::size_t end = n + 1 < count ? offsets[n] : xref;
            // Objects must be laid out in number order, with generation 0, back to back. Each
            // object must run from "n 0 obj\n" up to "\nendobj\n" right before the next object, or
            // before the table for the last one.
            if (pdf.substr(start, opening.size()) != opening || end < start + opening.size() + kEndObject.size() ||
                pdf.substr(end - kEndObject.size(), kEndObject.size()) != kEndObject) {
                not_a_fixture("object " + std::to_string(n) + " is not where the table says");
            }
            bodies.emplace_back(pdf.substr(start + opening.size(), end - kEndObject.size() - start - opening.size()));
        }
        // Only the entries after /Size are kept, verbatim, because text() writes /Size again from
        // the count of bodies.
        const std::string size_entry = "trailer\n<< /Size " + std::to_string(count) + " ";
        const std::size_t trailer = pdf.find(size_entry, xref);
        const std::size_t trailer_end = pdf.rfind(" >>\nstartxref\n");
        if (trailer == std::string_view::npos || trailer_end == std::string_view::npos || trailer_end < trailer) {
            not_a_fixture("no trailer");
        }
        const std::size_t entries = trailer + size_entry.size();
        trailer_entries = std::string(pdf.substr(entries, trailer_end - entries));
    }

    std::string& body(std::size_t number) {
        // Object numbers are one-based, so 0 or a number past the last body throws.
        if (number == 0 || number > bodies.size()) {
            not_a_fixture("no object " + std::to_string(number));
        }
        return bodies[number - 1];
    }

    // The catalog is taken to be object 1.
    std::size_t page_tree() { return reference_after(body(1), "/Pages"); }

    // The object numbers of the page tree's kids, in order.
    std::vector<std::size_t> kids() {
        const std::string& tree = body(page_tree());
        const std::size_t open = tree.find("/Kids [");
        const std::size_t close = tree.find(']', open);
        if (open == std::string::npos || close == std::string::npos) {
            not_a_fixture("no /Kids in the page tree");
        }
        // The list is read as triples of "number generation R". Only the numbers are kept, and the
        // page tree is treated as flat, one kid a page.
        std::istringstream references(tree.substr(open + 7, close - open - 7));
        std::vector<std::size_t> numbers;
        std::size_t number = 0;
        int generation = 0;
        std::string r;
        while (references >> number >> generation >> r) {
            numbers.push_back(number);
        }
        if (numbers.empty()) {
            not_a_fixture("no kids in the page tree");
        }
        return numbers;
    }

    std::size_t page(std::size_t page_index) {
        const std::vector<std::size_t> all = kids();
        if (page_index >= all.size()) {
            not_a_fixture("no page " + std::to_string(page_index));
        }
        return all[page_index];
    }

    // The page's /Contents must be a single reference, and its target's body is returned so that
    // the caller can edit it in place.
    std::string& contents(std::size_t page_index) { return body(reference_after(body(page(page_index)), "/Contents")); }

    // Offsets are counted again from the bodies as they are now, so edits that change a body's
    // length, or bodies appended at the end, still get a correct table.
    std::string text() const {
        std::string out = header;
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + std::string(kEndObject);
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            std::array<char, 24> entry{};
            // "%010zu 00000 n \n" gives 10 + 1 + 5 + 1 + 1 + 2 = 20 bytes, the width that the
            // parser steps by.
            std::snprintf(entry.data(), entry.size(), "%010zu 00000 n \n", offset);
            out += entry.data();
        }
        out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " " + trailer_entries +
               " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
};

// A content stream object's parts: its /Length entry's number and its data.
struct stream_parts {
    std::size_t length_at = 0;
    std::size_t length_digits = 0;
    std::size_t data_at = 0;
    std::size_t data_size = 0;
};

// The body must start with "<< /Length ", so the length is a direct number. For example, "<<
// /Length 5 >>\nstream\nBT ET\nendstream" gives length_at 11, length_digits 1, data_at 23 and
// data_size 5.
stream_parts split_stream(const std::string& body) {
    stream_parts parts;
    const std::size_t length = body.find("<< /Length ");
    const std::size_t start = body.find(kStreamStart);
    if (length != 0 || start == std::string::npos || !body.ends_with(kStreamEnd)) {
        not_a_fixture("the contents are not a stream of the writer");
    }
    parts.length_at = length + 11;
    parts.length_digits = body.find_first_not_of("0123456789", parts.length_at) - parts.length_at;
    parts.data_at = start + kStreamStart.size();
    // The end of line before "endstream" is not counted as data.
    parts.data_size = body.size() - kStreamEnd.size() - parts.data_at;
    return parts;
}

}  // namespace

std::string looping_page_tree(std::string_view pdf) {
    object_file file(pdf);
    const std::size_t root = file.page_tree();
    std::vector<std::size_t> kids = file.kids();
    // The root's own number replaces the last kid, while /Count still counts the lost page.
    kids.back() = root;
    std::string listed;
    for (const std::size_t kid : kids) {
        listed += (listed.empty() ? "" : " ") + std::to_string(kid) + " 0 R";
    }
    std::string& tree = file.body(root);
    const std::size_t open = tree.find("/Kids [") + 7;
    tree.replace(open, tree.find(']', open) - open, listed);
    return file.text();
}

std::string kid_not_a_page(std::string_view pdf, std::size_t page_index) {
    object_file file(pdf);
    // The page's reference is swapped for the reference of its content stream.
    const std::string page = std::to_string(file.page(page_index)) + " 0 R";
    const std::string stream = std::to_string(reference_after(file.body(file.page(page_index)), "/Contents")) + " 0 R";
    std::string& tree = file.body(file.page_tree());
    const std::size_t open = tree.find("/Kids [") + 7;
    const std::size_t close = tree.find(']', open);
    // The padding spaces make the search match a whole reference, so " 5 0 R " does not hit "15 0
    // R". Then at + 1 skips the leading space, and the padding is stripped when the list is
    // written back.
    std::string listed = " " + tree.substr(open, close - open) + " ";
    const std::size_t at = listed.find(" " + page + " ");
    listed.replace(at + 1, page.size(), stream);
    tree.replace(open, close - open, listed.substr(1, listed.size() - 2));
    return file.text();
}

std::string fields_naming_each_other(std::string_view pdf, std::size_t count) {
    object_file file(pdf);
    // The fields are appended after the last object, so the existing objects keep their numbers.
    const std::size_t first = file.bodies.size() + 1;
    const auto fields_but = [&](std::size_t left_out) {
        std::string listed;
        for (std::size_t i = 0; i < count; ++i) {
            if (i != left_out) {
                listed += (listed.empty() ? "" : " ") + std::to_string(first + i) + " 0 R";
            }
        }
        return listed;
    };
    // For example, with count 3 and first 10, field 10 has /Parent 11 and /Kids [11 0 R 12 0 R],
    // and field 12 has /Parent 10. With count 1, the field is its own parent with empty /Kids.
    for (std::size_t i = 0; i < count; ++i) {
        file.bodies.push_back("<< /T (f" + std::to_string(i) + ") /Parent " +
                              std::to_string(first + (i + 1) % count) + " 0 R /Kids [" + fields_but(i) + "] >>");
    }
    std::string& catalog = file.body(1);
    if (!catalog.starts_with("<< ")) {
        not_a_fixture("the catalog is not a dictionary of the writer");
    }
    // Leaving out index `count` leaves out no field, so /Fields lists all of them. The entry goes
    // right after the catalog's opening "<< ".
    catalog.insert(3, "/AcroForm << /Fields [" + fields_but(count) + "] >> ");
    return file.text();
}

std::string contents_not_a_stream(std::string_view pdf, std::size_t page_index) {
    object_file file(pdf);
    std::string& page = file.body(file.page(page_index));
    const std::string reference = " " + std::to_string(reference_after(page, "/Contents")) + " 0 R";
    // Here 9 is the length of "/Contents". The stream object stays in the file with nothing
    // referring to it.
    page.replace(page.find("/Contents" + reference), 9 + reference.size(), "/Contents 0");
    return file.text();
}

std::string cut_content(std::string_view pdf, std::size_t page_index, std::string_view cut_at) {
    object_file file(pdf);
    std::string& stream = file.contents(page_index);
    const stream_parts parts = split_stream(stream);
    // The search covers only the stream's data, so a match in the dictionary or the keywords is
    // not found. An empty `cut_at` matches at 0 and removes all the data.
    const std::size_t at = std::string_view(stream).substr(parts.data_at, parts.data_size).find(cut_at);
    if (at == std::string_view::npos) {
        not_a_fixture("the content stream does not hold \"" + std::string(cut_at) + "\"");
    }
    // The data from the match to its end is erased, while "\nendstream" and the /Length digits
    // stay untouched. For example, "BT /F0 12 Tf ET" cut at "Tf" leaves "BT /F0 12 ".
    stream.erase(parts.data_at + at, parts.data_size - at);
    return file.text();
}

std::string lying_content_length(std::string_view pdf, std::size_t page_index, std::size_t length) {
    object_file file(pdf);
    std::string& stream = file.contents(page_index);
    const stream_parts parts = split_stream(stream);
    // Only the digits change. A longer or shorter number shifts the later objects, and text()
    // accounts for that.
    stream.replace(parts.length_at, parts.length_digits, std::to_string(length));
    return file.text();
}

}  // namespace pdf_fixture::damage
