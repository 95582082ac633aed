// The run of the layout products over a recording device: the page end
// hands every converted page to the device laid out, the link pass reaches
// the words only when the layout asks for links, the product's step sees
// each page's raster, a device whose destination did not open ends the
// run before any page, and a stop inside a page drops the document.
#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "pdf_ldev.h"
#include "pdf_lrun.h"
#include "pdf_run.h"
#include "tk_conv.h"
#include "tk_excep.h"

#include <gtest/gtest.h>

#include <poppler/Link.h>
#include <splash/SplashBitmap.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using pdfr::convertor_pages;
using pdfr::kCannotCreateDestination;
using pdfr::laid_out_page;
using pdfr::layout_run_options;
using pdfr::pdf_global_params;
using pdfr::pdf_layout_device;
using pdfr::pdf_run_layout;

namespace fs = std::filesystem;

namespace {

constexpr char kUri[] = "https://example.org/linked";

// What a recording device saw of one page.
struct seen_page {
    int number = 0;
    int regions = 0;
    std::vector<std::string> links;  // the URI of every word that has one
};

class recording_device : public pdf_layout_device {
public:
    recording_device(const pdfr::page_context& context, std::vector<seen_page>& pages, bool ok)
        : pdf_layout_device("recording_device", context, {}), pages_(pages), ok_(ok)
    {
    }

    bool isOk() const override { return ok_; }
    void finish_run() override { finished = true; }
    void discard_run() override { discarded = true; }
    static inline bool finished = false;
    static inline bool discarded = false;

protected:
    void write_page(laid_out_page& page) override
    {
        seen_page seen;
        seen.number = page.number;
        seen.regions = static_cast<int>(page.written_regions().size());
        for (const pdfr::TextBlock* blk : page.page.layout().blocks)
            for (const pdfr::TextLine* line = blk->lines; line != nullptr; line = line->next)
                for (const pdfr::TextWord* word = line->words; word != nullptr; word = word->next)
                    if (word->uriAction != nullptr)
                        seen.links.push_back(word->uriAction->getURI());
        pages_.push_back(seen);
    }

private:
    std::vector<seen_page>& pages_;
    bool ok_;
};

class runner : public tk_runnable {};

class LayoutRun : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("layout_run_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        pdf_fixture::document doc;
        for (int i = 1; i <= 3; ++i) {
            auto& p = doc.add_page(612, 792);
            p.text(72, 700, "Linked words on page " + std::to_string(i));
            p.link_uri({70, 695, 60, 20}, kUri);
        }
        pdf_ = folder_ / "three.pdf";
        doc.save(pdf_);
        recording_device::finished = false;
        recording_device::discarded = false;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the pages of `range` through a recording device; before_page
    // is the page list's hook.
    std::vector<seen_page> run(const pdfr::layout_profile& profile, const std::string& range,
                               layout_run_options options = {}, bool ok = true,
                               std::function<void(int page)> before_page = {})
    {
        std::vector<seen_page> pages;
        convertor_pages list("test");
        list.set_page_range(range);
        list.before_page = std::move(before_page);
        options.profile = &profile;
        walked_ = pdf_run_layout(pdf_.string(), "", list, runner_, options, [&](const pdfr::page_context& context) {
            return std::make_unique<recording_device>(context, pages, ok);
        });
        pages_done_ = list.pages_done.load();
        return pages;
    }

    pdf_global_params params_;
    runner runner_;
    bool walked_ = false;
    std::uint64_t pages_done_ = 0;
    fs::path folder_;
    fs::path pdf_;
};

TEST_F(LayoutRun, EveryListedPageIsLaidOutAndTheRunFinishes)
{
    const std::vector<seen_page> pages = run(pdfr::shared_layout_profile(), "3,1,7");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].number, 1);
    EXPECT_EQ(pages[1].number, 2);
    EXPECT_EQ(pages[0].regions, 1);
    EXPECT_TRUE(recording_device::finished);
    EXPECT_FALSE(recording_device::discarded);
    EXPECT_TRUE(walked_);
}

// The stop comes while page 2 is drawn (the walk checked before it): the
// library's drawing is cut short, the page gets no page end and no
// product step, and the device drops the document instead of finishing it.
TEST_F(LayoutRun, AStopInsideAPageLeavesItUnfinishedAndDropsTheDocument)
{
    layout_run_options options;
    std::vector<int> stepped;
    options.before_page_end = [&](PDFDoc&, int page, SplashBitmap*) { stepped.push_back(page); };
    const std::vector<seen_page> pages = run(pdfr::shared_layout_profile(), "1-3", options, true, [&](int page) {
        if (page == 2)
            runner_.request_stop();
    });
    EXPECT_FALSE(walked_);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(stepped, std::vector<int>{1});
    EXPECT_EQ(pages_done_, 1u);
    EXPECT_FALSE(recording_device::finished);
    EXPECT_TRUE(recording_device::discarded);
}

// The stop comes once page 2 is drawn, in the product's step before its
// page end: the layout asks the run's stop test and leaves the page, which
// never reaches the writer, and the document is dropped.
TEST_F(LayoutRun, AStopOnceAPageIsDrawnLeavesItsLayoutBeforeTheWriter)
{
    layout_run_options options;
    std::vector<int> stepped;
    options.before_page_end = [&](PDFDoc&, int page, SplashBitmap*) {
        stepped.push_back(page);
        if (page == 2)
            runner_.request_stop();
    };
    const std::vector<seen_page> pages = run(pdfr::shared_layout_profile(), "1-3", options);
    EXPECT_FALSE(walked_);
    EXPECT_EQ(stepped, (std::vector<int>{1, 2}));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].number, 1);
    EXPECT_EQ(pages_done_, 1u);
    EXPECT_FALSE(recording_device::finished);
    EXPECT_TRUE(recording_device::discarded);
}

TEST_F(LayoutRun, LinksReachTheWordsOnlyWhenTheLayoutAsksForThem)
{
    for (const bool word_layout : {false, true}) {
        SCOPED_TRACE(word_layout ? "word layout" : "shared layout");
        const auto& profile = word_layout ? pdfr::word_layout_profile(true) : pdfr::shared_layout_profile();
        const std::vector<seen_page> pages = run(profile, "2");
        ASSERT_EQ(pages.size(), 1u);
        if (word_layout)
            EXPECT_EQ(pages[0].links, (std::vector<std::string>{kUri, kUri}));  // "Linked" and "words"
        else
            EXPECT_TRUE(pages[0].links.empty());
    }
}

TEST_F(LayoutRun, TheProductSeesEachPagesRasterBeforeItsEnd)
{
    layout_run_options options;
    std::vector<int> seen;
    options.before_page_end = [&](PDFDoc&, int page, SplashBitmap* raster) {
        seen.push_back(page);
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(raster->getWidth(), 1275);
        EXPECT_EQ(raster->getHeight(), 1650);
    };
    run(pdfr::shared_layout_profile(), "2-3", options);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

TEST_F(LayoutRun, ADestinationThatDidNotOpenEndsTheRunBeforeAnyPage)
{
    try {
        const std::vector<seen_page> pages = run(pdfr::shared_layout_profile(), "", {}, false);
        FAIL() << "the run went on with " << pages.size() << " pages";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 1);
        EXPECT_STREQ(e.message().c_str(), kCannotCreateDestination);
    }
    EXPECT_FALSE(recording_device::finished);
}

}  // namespace
