/*
 * Tests the page list of a conversion and the walk over a document's pages. A page-range text is
 * parsed into spans, and invalid text throws yet keeps the items read before the fault.
 * pdf_walk_pages visits the listed pages in list order, hands each page inside the document to the
 * converter, and counts pages to convert and pages done, which progress reports as a whole
 * percent. The tests call pdf_count_pages before the walk. A stop asked through the runner ends
 * the walk early, and the walk then returns false.
 */
#include "pdf_run.h"
#include "tk_conv.h"
#include "tk_excep.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using pdfr::convertor_pages;
using pdfr::page_span;
using pdfr::pdf_count_pages;
using pdfr::pdf_walk_pages;

namespace {

struct range_case {
    const char* text;
    // On invalid text this holds the items parsed before the faulty one, for example {1, 2} for
    // "1,2,x,4".
    std::vector<int> pages;  // what the list holds afterwards
    bool valid;
    friend void PrintTo(const range_case& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class PageRange : public testing::TestWithParam<range_case> {};

// A valid text must not throw; an invalid one must throw a tk_exception with the message "Invalid
// page range" and level 1.
TEST_P(PageRange, ParsesItemsInOrder)
{
    const auto& c = GetParam();
    convertor_pages pages("test_convertor");
    if (c.valid) {
        EXPECT_NO_THROW(pages.set_page_range(c.text));
    } else {
        try {
            pages.set_page_range(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const tk_exception& e) {
            EXPECT_STREQ(e.what(), "Invalid page range");
            EXPECT_EQ(e.level(), 1);
        }
    }
    // Each span is expanded page by page, so "5-7" contributes 5, 6 and 7, and the length equals
    // the size of the expansion.
    EXPECT_EQ(pages.expanded(), c.pages);
    EXPECT_EQ(pages.length(), c.pages.size());
    // The text is kept as given, valid or not.
    EXPECT_EQ(pages.text(), c.text);
}

// Order and duplicates are kept ("7,3,3"); text after a number that starts no new item is ignored
// ("4 5" gives {4}); pages start at 1 ("0" fails); a range must rise ("5-5" and "9-2" fail); an
// empty text is valid but a blank one is not, while a leading tab is skipped.
INSTANTIATE_TEST_SUITE_P(
    Texts, PageRange,
    testing::Values(range_case{"", {}, true},
                    range_case{"1,3,5-7", {1, 3, 5, 6, 7}, true},
                    range_case{"7,3,3", {7, 3, 3}, true},
                    range_case{"2-4,3", {2, 3, 4, 3}, true},
                    range_case{"1, 2 ,3", {1, 2, 3}, true},
                    range_case{"2 - 4", {2, 3, 4}, true},
                    range_case{"4 5", {4}, true},
                    range_case{"3x", {3}, true},
                    range_case{"   ", {}, false},
                    range_case{",", {}, false},
                    range_case{"1,2,x,4", {1, 2}, false},
                    range_case{"1,,2", {1}, false},
                    range_case{"1,", {1}, false},
                    range_case{"x3", {}, false},
                    range_case{"0", {}, false},
                    range_case{"5-5", {}, false},
                    range_case{"9-2", {}, false},
                    range_case{"0-3", {}, false},
                    range_case{"3-", {}, false},
                    range_case{"-3", {}, false},
                    range_case{"1-2-3", {}, false},
                    range_case{"\t1", {1}, true}));

TEST(PageRange, HugeRangesStayRanges)
{
    convertor_pages pages("test_convertor");
    // Spans are stored without being expanded, so the length is 2000000000 plus 1 for the clamped
    // page, 2000000001.
    pages.set_page_range("1-2000000000,99999999999");
    ASSERT_EQ(pages.spans().size(), 2u);
    EXPECT_EQ(pages.spans()[0], (page_span{1, 2000000000}));
    // Beyond the range of int: clamped, never wrapped into a small page.
    EXPECT_EQ(pages.spans()[1], (page_span{INT_MAX, INT_MAX}));
    EXPECT_EQ(pages.length(), 2000000001u);
}

TEST(PageRange, ANewTextReplacesTheList)
{
    convertor_pages pages("test_convertor");
    pages.set_page_range("1-3");
    // The empty text leaves an empty list rather than keeping 1-3.
    pages.set_page_range("");
    EXPECT_TRUE(pages.empty());
}

TEST(Progress, WholePercentOfPagesDone)
{
    convertor_pages pages("test_convertor");
    // With nothing to convert, progress is 0 instead of a division by zero.
    EXPECT_EQ(pages.get_progress(), 0.0);
    pages.pages_to_convert = 3;
    pages.pages_done = 1;
    // 1 of 3 pages is 33.33 percent, truncated to the whole percent 33.
    EXPECT_EQ(pages.get_progress(), 33.0);
    pages.pages_done = 3;
    EXPECT_EQ(pages.get_progress(), 100.0);
}

struct walk_case {
    const char* name;
    const char* list;
    int page_count;
    std::vector<int> converted;
    // Expected pages_to_convert, which equals the list length even when pages fall beyond the
    // document.
    std::uint64_t to_convert;
    friend void PrintTo(const walk_case& c, std::ostream* os) { *os << c.name; }
};

class PageWalk : public testing::TestWithParam<walk_case> {};

TEST_P(PageWalk, ConvertsListedPagesAndSkipsThoseBeyond)
{
    const auto& c = GetParam();
    convertor_pages pages("test_convertor");
    pages.set_page_range(c.list);
    tk_runnable runner;
    std::vector<int> converted;
    pdf_count_pages(pages, c.page_count);
    EXPECT_TRUE(pdf_walk_pages(pages, c.page_count, runner, [&](int page) { converted.push_back(page); }));
    EXPECT_EQ(converted, c.converted);
    EXPECT_EQ(pages.pages_to_convert.load(), c.to_convert);
    // Pages beyond the document count as done without reaching the converter: "2-6,1" on 3 pages
    // converts 2, 3 and 1 yet counts 6 done, so progress reaches 100.
    EXPECT_EQ(pages.pages_done.load(), c.to_convert);
    EXPECT_EQ(pages.get_progress(), c.to_convert == 0 ? 0.0 : 100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PageWalk,
    testing::Values(walk_case{"every_page", "", 5, {1, 2, 3, 4, 5}, 5},
                    walk_case{"skips_beyond", "1,99,2", 3, {1, 2}, 3},
                    walk_case{"twice", "2,2", 3, {2, 2}, 2},
                    walk_case{"range_crossing_the_end", "2-6,1", 3, {2, 3, 1}, 6},
                    walk_case{"huge_range", "1-2000000000", 2, {1, 2}, 2000000000},
                    walk_case{"empty_document", "", 0, {}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A stop asked while a page is converted ends the walk after it; that
// page is not counted, as its product leaves it unfinished. The page
// list's hook runs right before each page, after the walk's own test.
TEST(PageWalk, StopsAtTheFirstTestAfterTheRequest)
{
    struct stop_case {
        const char* name;
        const char* list;
        int stop_in;  // the page converted when the stop comes
        bool from_hook;
        std::vector<int> converted;
        std::uint64_t done;
    };
    // "listed": the stop comes while page 5 is converted, so 3, 1 and 5 are converted but only 3
    // and 1 count as done; "from_the_hook": the hook asks before page 5, page 5 is still
    // converted, and only page 4 counts.
    const stop_case cases[] = {
        {"every_page", "", 2, false, {1, 2}, 1},
        {"listed", "3,1,5-9", 5, false, {3, 1, 5}, 2},
        {"from_the_hook", "4-6", 5, true, {4, 5}, 1},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        convertor_pages pages("test_convertor");
        pages.set_page_range(c.list);
        tk_runnable runner;
        std::vector<int> converted;
        if (c.from_hook)
            pages.before_page = [&](int page) {
                if (page == c.stop_in)
                    runner.request_stop();
            };
        // The document has 10 pages, so every listed page lies inside it and none is skipped.
        const bool walked = pdf_walk_pages(pages, 10, runner, [&](int page) {
            converted.push_back(page);
            if (!c.from_hook && page == c.stop_in)
                runner.request_stop();
        });
        EXPECT_FALSE(walked);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(pages.pages_done.load(), c.done);
    }
}

} // namespace
