// Text the page does not show: what an opaque fill drawn later hides is
// not written; text partly covered, under a translucent fill or under a
// scanned page's picture is, every word of it.
#include "cover_pages.h"
#include "htm_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace cover = test_support::cover;

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(HtmCovers, TextAFillDrawnLaterHidesIsNotWritten)
{
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "single file" : "page files");
        const auto files = htm_test::convert(cover::pages(), htm_test::fresh_folder("covers"), single);
        std::string all;
        for (std::size_t n = 0; n < files.size(); ++n) {
            const std::string text = joined(htm_test::line_texts(files[n]));
            all += text;
            if (single)
                continue;
            ASSERT_EQ(files.size(), cover::kShown.size());
            for (const std::string& shown : cover::kShown[n])
                EXPECT_EQ(htm_test::count_of(text, shown), 1) << shown << " on page " << n + 1 << ":\n" << text;
        }
        for (const std::string& hidden : cover::kHidden)
            EXPECT_EQ(htm_test::count_of(all, hidden), 0) << all;
        for (const auto& page : cover::kShown)
            for (const std::string& shown : page)
                EXPECT_EQ(htm_test::count_of(all, shown), 1) << shown << ":\n" << all;
    }
}

}  // namespace
