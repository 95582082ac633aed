// The six product runs as the wizards drive them: on a worker thread
// (tk_thread over the convertor), with a reporter that lets the run go on.
// For each product, how the run ends (the outcome), its page counters, and
// what it leaves on disk: a stopped run leaves no single-file destination
// and no temporary file, an existing destination as it was; a folder keeps
// the whole pages written before the stop, or, for a product whose pages
// make one set, none of them. A run after a stopped one starts from zero
// and succeeds.
#include "amb_conv.h"
#include "dvk_conv.h"
#include "fnk_conv.h"
#include "qln_conv.h"
#include "slk_conv.h"
#include "vnl_conv.h"

#include "fake_reporter.h"
#include "pdf_fixture.h"
#include "scoped_environment.h"
#include "tk_conv.h"
#include "tk_errh.h"
#include "tk_threa.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using pdfr::convertor_pages;
using pdfr::run_outcome;
using pdfr::tk_converter;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kShortPages = 5;
constexpr int kLongPages = 150;       // far more than a stop asked after page 2 lets through
constexpr int kStopPage = 3;          // the stop comes while this page is converted
constexpr auto kRunTimeLimit = 300s;  // a run that takes longer has hung
const char kOldBytes[] = "the destination before the run";

// ---- the products -------------------------------------------------------------------------

// One product's convertor behind the calls the tests make.
class product_convertor {
public:
    virtual ~product_convertor() = default;
    virtual tk_converter& convertor() = 0;
    virtual convertor_pages& pages() = 0;
};

template <class Convertor>
class convertor_of : public product_convertor {
public:
    template <class... Args>
    explicit convertor_of(Args... args) : convertor_(args...)
    {
    }
    tk_converter& convertor() override { return convertor_; }
    convertor_pages& pages() override { return convertor_.pages(); }
    Convertor& get() { return convertor_; }

private:
    Convertor convertor_;
};

std::string picture_name(int page)
{
    char name[32];
    std::snprintf(name, sizeof name, "page%04d.bmp", page);
    return name;
}

std::vector<std::string> html_page_names(int number)
{
    char html[32];
    char jpeg[32];
    std::snprintf(html, sizeof html, "page_%03d.html", number);
    std::snprintf(jpeg, sizeof jpeg, "page_%03d.jpg", number);
    return {html, jpeg};
}

struct product {
    const char* name;
    const char* destination;  // in the work folder
    bool folder;              // a folder of page files, made by the front end before the run
    bool raises_done;         // the HTML and text runs' bracket raises the done flag at the end
    // Folder products: the files the n-th converted page writes.
    std::function<std::vector<std::string>(int number)> page_files;
    std::function<std::unique_ptr<product_convertor>()> make;
    // Folder products: the pages make one set, put in place only when the
    // run succeeds.
    bool whole_set = false;
    friend void PrintTo(const product& p, std::ostream* os) { *os << p.name; }
};

const product kProducts[] = {
    {"vornel", "out.xls", false, false, {}, [] { return std::make_unique<convertor_of<vornel_convertor>>(false); }},
    {"quilan", "out.xml", false, false, {}, [] { return std::make_unique<convertor_of<quilan_convertor>>(false); }},
    {"dorvik", "out.doc", false, false, {}, [] { return std::make_unique<convertor_of<dorvik_convertor>>(false); }},
    {"fenkor", "out.txt", false, true, {},
     [] {
         auto made = std::make_unique<convertor_of<fenkor_convertor>>();
         made->get().set_store_on_exit(false);
         return made;
     }},
    {"ambrot", "pictures", true, false, [](int number) { return std::vector<std::string>{picture_name(number)}; },
     [] { return std::make_unique<convertor_of<ambrot_convertor>>(amb_build::agent); }},
    {"selkin", "pages", true, true, html_page_names,
     [] { return std::make_unique<convertor_of<selkin::selkin_convertor>>(selkin::slk_build::agent); }, true},
};

std::string product_name(const testing::TestParamInfo<product>& info)
{
    return info.param.name;
}

// ---- files --------------------------------------------------------------------------------

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool file_exists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Every file under the folder, by its path relative to it.
std::vector<std::string> files_under(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!file_exists(folder))
        return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(fs::relative(entry.path(), folder).string());
    return names;
}

std::string listing(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += name + "\n";
    return all;
}

// A document of `pages` pages, each saying which it is.
void write_document(const fs::path& path, int pages)
{
    pdf_fixture::document doc;
    for (int i = 1; i <= pages; ++i) {
        auto& page = doc.add_page(612, 792);
        page.text(72, 700, "Page " + std::to_string(i) + " of the document", {.size = 14});
        page.line(72, 690, 300, 690);
    }
    doc.save(path);
}

// ---- the fixture --------------------------------------------------------------------------

// Runs a product in a fresh folder: HOME, the settings store and the
// temporary folder all inside it, so nothing outside is touched and every
// temporary file shows.
class ProductRun : public testing::TestWithParam<product> {
protected:
    static void SetUpTestSuite()
    {
        suite_ = fs::temp_directory_path() / ("seams_" + std::to_string(::getpid()));
        fs::create_directories(suite_);
        write_document(suite_ / "short.pdf", kShortPages);
        write_document(suite_ / "long.pdf", kLongPages);
        pdf_fixture::write_file(suite_ / "damaged.pdf", pdf_fixture::damage::garbage(4096));
    }
    static void TearDownTestSuite() { fs::remove_all(suite_); }

    void SetUp() override
    {
        // "AWholeRunSucceeds/vornel": a folder per test and product.
        folder_ = suite_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        work_ = folder_ / "work";
        destination_folder_ = work_;
        temp_ = folder_ / "temp";
        fs::create_directories(work_);
        fs::create_directories(temp_);
        fs::create_directories(folder_ / "home");
        keep_environment("HOME", (folder_ / "home").string());
        keep_environment("XDG_CONFIG_HOME", (folder_ / "home" / "config").string());
        keep_environment("TMPDIR", temp_.string());
        handler_.emplace(reporter_);
        made_ = GetParam().make();
    }

    void TearDown() override
    {
        made_.reset();
        handler_.reset();
        saved_.clear();
    }

    tk_converter& convertor() { return made_->convertor(); }
    convertor_pages& pages() { return made_->pages(); }
    fs::path destination() const { return destination_folder_ / GetParam().destination; }

    // The front end's part: the folder of a folder product exists (and
    // holds an unrelated file when `existing`); a file product's
    // destination holds old bytes when `existing`.
    void prepare_destination(bool existing)
    {
        if (GetParam().folder) {
            fs::create_directories(destination());
            if (existing)
                pdf_fixture::write_file(destination() / "keep.txt", kOldBytes);
        } else if (existing) {
            pdf_fixture::write_file(destination(), kOldBytes);
        }
    }

    // Runs the convertor on a worker until it ends; while_running is
    // called on this thread meanwhile.
    void run(const fs::path& source, const std::function<void(tk_thread&)>& while_running = {})
    {
        convertor().source = source.string();
        convertor().destination = destination().string();
        tk_thread thread(convertor());
        thread.start();
        const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
        while (thread.is_running()) {
            if (while_running)
                while_running(thread);
            if (std::chrono::steady_clock::now() > deadline) {
                thread.stop();
                FAIL() << "the run did not end";
            }
            std::this_thread::sleep_for(1ms);
        }
        thread.release();
    }

    // What every run leaves: no temporary file, beside the destination or
    // in the temporary folder.
    void expect_no_temporary_file()
    {
        EXPECT_EQ(files_under(temp_), std::vector<std::string>{}) << listing(files_under(temp_));
        for (const std::string& name : files_under(work_)) {
            EXPECT_EQ(name.find(".part~"), std::string::npos) << name;
            EXPECT_EQ(name.find(".stage~"), std::string::npos) << name;
        }
    }

    // A run that wrote no whole destination: a file product's destination
    // is absent or as it was; a folder keeps what it held.
    void expect_destination_untouched(bool existing)
    {
        if (GetParam().folder) {
            if (existing) {
                EXPECT_EQ(read_file(destination() / "keep.txt"), kOldBytes);
            }
            return;
        }
        if (existing) {
            EXPECT_EQ(read_file(destination()), kOldBytes);
        } else {
            EXPECT_FALSE(file_exists(destination())) << listing(files_under(work_));
        }
    }

    // A folder product's page files: those of pages 1..written are there,
    // that of the next page is not. A run that did not succeed leaves a
    // whole-set product's none.
    void expect_page_files(int written)
    {
        if (!GetParam().folder)
            return;
        if (GetParam().whole_set && convertor().outcome() != run_outcome::succeeded)
            written = 0;
        for (int number = 1; number <= written + 1; ++number) {
            for (const std::string& name : GetParam().page_files(number)) {
                EXPECT_EQ(file_exists(destination() / name), number <= written) << name;
            }
        }
    }

    static inline fs::path suite_;
    fs::path folder_;
    fs::path work_;
    fs::path temp_;
    fs::path destination_folder_;  // where the destination lies: the work folder, or one missing
    test_support::continuing_reporter reporter_;
    std::optional<error_handler> handler_;
    std::unique_ptr<product_convertor> made_;

private:
    void keep_environment(const std::string& name, const std::string& value) { saved_.emplace_back(name, value); }

    std::list<test_support::scoped_environment> saved_;  // put back in TearDown
};

// ---- the cases ----------------------------------------------------------------------------

TEST_P(ProductRun, AWholeRunSucceeds)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing destination" : "new destination");
        prepare_destination(existing);
        run(suite_ / "short.pdf");
        EXPECT_EQ(convertor().outcome(), run_outcome::succeeded) << listing(reporter_.told);
        EXPECT_EQ(reporter_.told, std::vector<std::string>{});
        EXPECT_EQ(pages().pages_done.load(), static_cast<std::uint64_t>(kShortPages));
        EXPECT_EQ(pages().pages_to_convert.load(), static_cast<std::uint64_t>(kShortPages));
        EXPECT_EQ(convertor().done(), GetParam().raises_done ? 1 : 0);
        if (!GetParam().folder) {
            ASSERT_TRUE(file_exists(destination()));
            EXPECT_NE(read_file(destination()), kOldBytes);
        } else if (existing) {
            EXPECT_EQ(read_file(destination() / "keep.txt"), kOldBytes);
        }
        expect_page_files(kShortPages);
        expect_no_temporary_file();
    }
}

struct failure_case {
    const char* name;
    const char* source;       // in the suite's folder
    bool missing_folder;      // the destination lies in a folder that does not exist
    friend void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }
};

TEST_P(ProductRun, ARunThatMeetsAnErrorFails)
{
    const failure_case cases[] = {
        {"missing source", "absent.pdf", false},
        {"damaged source", "damaged.pdf", false},
        {"destination cannot be written", "short.pdf", true},
    };
    for (const failure_case& c : cases) {
        for (const bool existing : {false, true}) {
            if (c.missing_folder && existing)
                continue;
            SCOPED_TRACE(std::string(c.name) + (existing ? ", over an existing destination" : ""));
            fs::remove_all(work_);
            fs::create_directories(work_);
            reporter_.told.clear();
            destination_folder_ = c.missing_folder ? work_ / "missing" : work_;
            if (!c.missing_folder)
                prepare_destination(existing);
            run(suite_ / c.source);
            EXPECT_EQ(convertor().outcome(), run_outcome::failed);
            EXPECT_EQ(reporter_.told.size(), 1u) << listing(reporter_.told);
            EXPECT_EQ(convertor().done(), GetParam().raises_done ? 1 : 0);
            if (c.missing_folder) {
                EXPECT_EQ(files_under(work_), std::vector<std::string>{}) << listing(files_under(work_));
            } else {
                expect_destination_untouched(existing);
                expect_page_files(0);
            }
            expect_no_temporary_file();
        }
    }
}

// The stop comes while page 3 is converted, once the walk has tested for
// one before it: the library's drawing is cut short, the page is not
// finished, and nothing of the document is committed.
TEST_P(ProductRun, AStopInsideAPageLeavesNoDestination)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing destination" : "new destination");
        prepare_destination(existing);
        pages().before_page = [this](int page) {
            if (page == kStopPage)
                convertor().request_stop();
        };
        run(suite_ / "short.pdf");
        EXPECT_EQ(convertor().outcome(), run_outcome::stopped) << listing(reporter_.told);
        EXPECT_EQ(reporter_.told, std::vector<std::string>{});
        EXPECT_EQ(pages().pages_done.load(), static_cast<std::uint64_t>(kStopPage - 1));
        EXPECT_EQ(pages().pages_to_convert.load(), static_cast<std::uint64_t>(kShortPages));
        EXPECT_EQ(convertor().done(), GetParam().raises_done ? 1 : 0);
        expect_destination_untouched(existing);
        expect_page_files(kStopPage - 1);
        expect_no_temporary_file();
    }
}

// The wizard's Cancel: the owner asks through the thread once the progress
// shows two pages and goes on polling; the worker ends at its next safe
// point. A fast product could finish the whole document between two polls,
// so the worker holds at the start of page 3 until the owner has asked.
TEST_P(ProductRun, AStopAskedByTheOwnerEndsTheRunEarly)
{
    prepare_destination(true);
    std::atomic<bool> asked{false};
    pages().before_page = [&](int page) {
        if (page != kStopPage)
            return;
        const auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit / 2;
        while (!asked.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    };
    run(suite_ / "long.pdf", [&](tk_thread& thread) {
        if (!asked.load() && pages().pages_done.load() >= 2) {
            thread.request_stop();
            asked.store(true);
        }
    });
    ASSERT_TRUE(asked);
    EXPECT_EQ(convertor().outcome(), run_outcome::stopped) << listing(reporter_.told);
    EXPECT_GE(pages().pages_done.load(), 2u);
    EXPECT_LT(pages().pages_done.load(), static_cast<std::uint64_t>(kLongPages));
    expect_destination_untouched(true);
    if (GetParam().folder) {
        // Whole pages only: each page file written is one of a counted page
        // or of the page the stop came in.
        const int written = static_cast<int>(pages().pages_done.load());
        for (const std::string& name : GetParam().page_files(written + 2))
            EXPECT_FALSE(file_exists(destination() / name)) << name;
    }
    expect_no_temporary_file();
}

// A run after a stopped one starts from zero (the counters, the done flag
// and the outcome are reset before its first page) and succeeds.
TEST_P(ProductRun, ARunAfterAStoppedOneStartsFromZero)
{
    prepare_destination(false);
    pages().before_page = [this](int page) {
        if (page == kStopPage)
            convertor().request_stop();
    };
    run(suite_ / "short.pdf");
    ASSERT_EQ(convertor().outcome(), run_outcome::stopped);

    struct seen_at_start {
        std::uint64_t pages_done;
        unsigned char done;
        run_outcome outcome;
    };
    std::vector<seen_at_start> seen;
    pages().before_page = [&](int page) {
        if (page == 1)
            seen.push_back({pages().pages_done.load(), convertor().done(), convertor().outcome()});
    };
    run(suite_ / "short.pdf");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pages_done, 0u);
    EXPECT_EQ(seen[0].done, 0);
    EXPECT_EQ(seen[0].outcome, run_outcome::none);
    EXPECT_EQ(convertor().outcome(), run_outcome::succeeded) << listing(reporter_.told);
    EXPECT_EQ(pages().pages_done.load(), static_cast<std::uint64_t>(kShortPages));
    if (!GetParam().folder) {
        EXPECT_TRUE(file_exists(destination()));
    }
    expect_page_files(kShortPages);
    expect_no_temporary_file();
}

INSTANTIATE_TEST_SUITE_P(Products, ProductRun, testing::ValuesIn(kProducts), product_name);

}  // namespace
