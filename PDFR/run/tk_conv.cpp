/*
 * Parses, counts and expands the convertor's page list, reports its progress, and carries the
 * settings hand-over shared by the product convertors. set_page_range splits the text into items
 * and stores each as a page_span, reading numbers through read_number so that huge values are
 * clamped to int before any cast. length and expanded walk the stored spans. open_settings and
 * close_settings bracket a product's serialize: the first loads or stores the shared values
 * through key_, and the second reports whether the store closed and every value succeeded.
 */
#include "tk_conv.h"

#include "tk_excep.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace pdfr {

namespace {

const char kInvalidPageRange[] = "Invalid page range";

// Reads a number the way atoi does (leading white space, an optional sign,
// the digits up to the first other character; 0 when there are none),
// clamped to the range of int instead of overflowing.
long long read_number(const std::string& text)
{
    // strtoll saturates rather than overflowing, and the clamp follows: "99999999999" gives
    // INT_MAX. A text with no digits gives 0, which set_page_range rejects.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return value;
}

[[noreturn]] void invalid_range()
{
    throw tk_exception(kInvalidPageRange, tk_level::error);
}

} // namespace

tk_converter::tk_converter(const char* owner) : pages_(owner)
{
    tk_trace(2, "tk_converter::ctor");
}

tk_converter::~tk_converter() = default;

product_convertor::product_convertor(const char* owner, const char* key_path)
    : tk_converter(owner), key_(key_path), key_path_(key_path)
{
}

product_convertor::~product_convertor() = default;

bool product_convertor::open_settings(bool store, bool& ok)
{
    tk_trace(1, "serialize( %d )", store ? 1 : 0);
    if (key_.open_settings(key_path_) != 0)
        return false;
    // When loading, the flag is reset to true first, so a store without the value leaves it true.
    if (!store)
        open_on_exit = true;
    std::string pages_text = pages_.text();
    std::string no_password;
    // The call comes before "&& ok", so each remaining value is still handled after one fails.
    ok = key_.serialize_string("dest", destination, store) && ok;
    ok = key_.serialize_bool("open on exit", open_on_exit, store) && ok;
    ok = key_.serialize_string("pages", pages_text, store) && ok;
    ok = key_.serialize_string("password", no_password, store) && ok;
    ok = key_.serialize_string("src", source, store) && ok;
    // Only the text is replaced; the spans stay as they were until set_page_range parses it.
    if (!store)
        pages_.set_text(pages_text);
    return true;
}

bool product_convertor::close_settings(bool ok)
{
    return key_.close() == 0 && ok;
}

void convertor_pages::set_page_range(const std::string& text)
{
    tk_trace(1, "%s::set_page_range(%s)", owner_, text.c_str());
    spans_.clear();
    // text_ is replaced even when the parsing below then throws.
    text_ = text;

    for (const std::string& piece : tk_split(text, ',')) {
        const std::string item = tk_trim(piece);
        if (item.find('-') == std::string::npos) {
            const long long page = read_number(item);
            // Negative numbers are no pages either.
            if (page <= 0)
                invalid_range();
            tk_trace(1, "Store page #%d", static_cast<int>(page));
            spans_.push_back({static_cast<int>(page), static_cast<int>(page)});
            continue;
        }
        tk_trace(1, "Got page range: %s", item.c_str());
        const std::vector<std::string> ends = tk_split(item, '-');
        if (ends.size() != 2)
            invalid_range();
        const long long first = read_number(ends[0]);
        const long long last = read_number(ends[1]);
        // Equal ends are rejected, so "5-5" fails while "5" is accepted; "3-1" fails too.
        if (first <= 0 || last <= 0 || first >= last)
            invalid_range();
        tk_trace(1, "Store pages #%d to #%d", static_cast<int>(first), static_cast<int>(last));
        spans_.push_back({static_cast<int>(first), static_cast<int>(last)});
    }
}

std::uint64_t convertor_pages::length() const
{
    std::uint64_t total = 0;
    for (const page_span& span : spans_)
        total += static_cast<std::uint64_t>(span.last - span.first) + 1;
    return total;
}

std::vector<int> convertor_pages::expanded() const
{
    std::vector<int> pages;
    for (const page_span& span : spans_) {
        // The loop breaks after pushing the last page rather than testing page <= last, so a span
        // ending at INT_MAX never increments past it.
        for (int page = span.first;; ++page) {
            pages.push_back(page);
            if (page == span.last)
                break;
        }
    }
    return pages;
}

double convertor_pages::get_progress() const
{
    const std::uint64_t total = pages_to_convert.load();
    if (total == 0)
        return 0.0;
    // The division is done on integers before the conversion: 1 page of 3 gives 33.0, not 33.33.
    return static_cast<double>(pages_done.load() * 100 / total);
}

}  // namespace pdfr
