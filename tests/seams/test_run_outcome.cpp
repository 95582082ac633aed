// The record of one product run (pdf_product_run): what it resets at the
// start, and the outcome each way of ending gives, with a reporter that
// lets the run go on (the wizards') and with one that ends the program
// (the agents').
#include "fake_reporter.h"
#include "pdf_run.h"
#include "tk_conv.h"
#include "tk_errh.h"
#include "tk_excep.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using pdfr::convertor_pages;
using pdfr::pdf_product_run;
using pdfr::run_outcome;
using pdfr::tk_converter;

namespace {

struct outcome_case {
    const char* name;
    std::function<bool()> body;
    run_outcome outcome;
    std::vector<std::string> told;
    friend void PrintTo(const outcome_case& c, std::ostream* os) { *os << c.name; }
};

class RunOutcome : public testing::TestWithParam<outcome_case> {};

TEST_P(RunOutcome, RecordedWhenTheRunEnds)
{
    const outcome_case& c = GetParam();
    test_support::continuing_reporter reporter;
    error_handler handler(reporter);
    tk_converter convertor("test_convertor");
    convertor_pages pages("test_convertor");
    // What a previous run left.
    pages.pages_done = 7;
    pages.pages_to_convert = 9;
    convertor.set_done(1);
    convertor.set_outcome(run_outcome::stopped);

    pdf_product_run run(convertor, pages);
    run.guarded([&] {
        EXPECT_EQ(pages.pages_done.load(), 0u);
        EXPECT_EQ(pages.pages_to_convert.load(), 0u);
        EXPECT_EQ(convertor.done(), 0);
        EXPECT_EQ(convertor.outcome(), run_outcome::none);
        return c.body();
    });
    EXPECT_EQ(convertor.outcome(), c.outcome);
    EXPECT_EQ(reporter.told, c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunOutcome,
    testing::Values(outcome_case{"whole", [] { return true; }, run_outcome::succeeded, {}},
                    outcome_case{"stop_request", [] { return false; }, run_outcome::stopped, {}},
                    outcome_case{"reported_error",
                                 []() -> bool { throw tk_exception("Cannot write the destination file.", 1); },
                                 run_outcome::failed,
                                 {"Cannot write the destination file."}},
                    outcome_case{"warning", []() -> bool { throw tk_exception("Only a warning", 0); },
                                 run_outcome::failed, {"Only a warning"}},
                    outcome_case{"already_told", []() -> bool { throw tk_final_exception(); }, run_outcome::failed, {}},
                    outcome_case{"unexpected", []() -> bool { throw std::runtime_error("out of memory"); },
                                 run_outcome::failed, {"out of memory"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The agents' reporter ends the program through the run: the outcome is
// failed on the way out, and so is an internal error met before the
// handlers (a run without source or destination).
TEST(RunOutcome, FailedWhenTheProgramEndsThroughTheRun)
{
    test_support::fake_reporter reporter;
    error_handler handler(reporter);
    tk_converter convertor("test_convertor");
    convertor_pages pages("test_convertor");
    {
        pdf_product_run run(convertor, pages);
        EXPECT_THROW(run.guarded([]() -> bool { throw tk_exception("Incorrect password", 1); }), tk_exit_request);
        EXPECT_EQ(convertor.outcome(), run_outcome::failed);
    }
    EXPECT_EQ(reporter.errors.size(), 1u);

    convertor.set_outcome(run_outcome::succeeded);
    try {
        pdf_product_run run(convertor, pages);
        TK_CHECK(!convertor.source.empty());
    } catch (const tk_mail_assertion&) {
    }
    EXPECT_EQ(convertor.outcome(), run_outcome::failed);
}

}  // namespace
