// A page file as headless Chromium shows it, measured by a script of the
// test's: the script, appended to the page, leaves its findings in a
// <pre id="report"> element, and Chromium's dump of the page's DOM gives
// them back.
#pragma once

#include "run_program.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace htm_test {

inline constexpr char kChromium[] = "/usr/bin/chromium";

// The text of the report `script` leaves when the page (written to
// `folder`) is shown; nothing when Chromium wrote none, with the start of
// its error stream in *trouble when given.
inline std::optional<std::string> chromium_report(const std::string& html, const char* script,
                                                  const std::filesystem::path& folder, std::string* trouble = nullptr)
{
    constexpr std::size_t kTroubleShown = 300;  // characters of Chromium's error stream
    std::string page = html;
    const std::size_t end = page.rfind("</body>");
    page.insert(end == std::string::npos ? page.size() : end, script);
    const std::filesystem::path path = folder / "shown.html";
    std::ofstream(path, std::ios::binary) << page;
    const auto r = test_support::run_program(
        kChromium, {"--headless", "--no-sandbox", "--disable-gpu", "--dump-dom", "file://" + path.string()});
    const std::string open = "<pre id=\"report\">";
    const std::size_t at = r.out.find(open);
    if (at == std::string::npos) {
        if (trouble != nullptr)
            *trouble = r.err.substr(0, kTroubleShown);
        return std::nullopt;
    }
    const std::size_t from = at + open.size();
    return r.out.substr(from, r.out.find("</pre>", from) - from);
}

}  // namespace htm_test
