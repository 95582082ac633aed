// The bug-report mail as a mailto: link, and the clipboard copy, both
// handed to what the GUI sets.
#include "tk_clipb.h"
#include "tk_mail.h"
#include "tk_regk.h"

#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A settings folder of its own for one test, the old one put back after.
class config_folder {
public:
    // The folder exists before any test reads or writes settings there.
    config_folder() { std::filesystem::create_directories(folder_); }
    ~config_folder() { std::filesystem::remove_all(folder_); }
    config_folder(const config_folder&) = delete;
    config_folder& operator=(const config_folder&) = delete;
    const std::filesystem::path& path() const { return folder_; }

private:
    // The name holds only the process id, so every config_folder in one process uses the same
    // folder; each removes it when it ends.
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("tk_mail_" + std::to_string(::getpid()));
    // Members start in declaration order, so folder_ is set before this reads it. XDG_CONFIG_HOME
    // points at the folder while the object lives.
    test_support::scoped_environment setting_{"XDG_CONFIG_HOME", folder_.string()};
};

void store_recipient(const char* address)
{
    tk_reg_key key;
    // ASSERT in a void helper leaves only this helper on failure; the calling test goes on.
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, kBugReportKey, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr), 0);
    ASSERT_EQ(key.set_value(address, kBugReportValue), 0);
}

} // namespace

TEST(BugReportMail, LinkEncodesSubjectAndBody)
{
    struct {
        const char* recipient;
        const char* title;
        const char* message;
        const char* url;
    } const cases[] = {
        {"", "Vornel 2.1 ", "Internal error: \ncode=61", "mailto:?subject=Bug%20report%20on%20Vornel%202.1%20"
                                                          "&body=Internal%20error%3A%20%0D%0Acode%3D61"},
        {"bugs@example.org", "", "a&b=c?d", "mailto:bugs@example.org?subject=Bug%20report%20on%20&body=a%26b%3Dc%3Fd"},
        {"x+y@example.org", "T", "crlf\r\nand\rcr", "mailto:x%2By@example.org?subject=Bug%20report%20on%20T"
                                                     "&body=crlf%0D%0Aand%0D%0Acr"},
        {"", "", "caf\xc3\xa9 ~_.-", "mailto:?subject=Bug%20report%20on%20&body=caf%C3%A9%20~_.-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk_bug_report_url(c.recipient, c.title, c.message), c.url) << c.message;
}

TEST(BugReportMail, RecipientIsASettingNotAConstant)
{
    config_folder config;
    // Without a stored value the recipient is empty.
    EXPECT_EQ(tk_bug_report_recipient(), "");
    // Reading creates no key.
    EXPECT_FALSE(std::filesystem::exists(config.path() / "Tessaly"));
    // Blanks around the stored address are trimmed.
    store_recipient(" support@example.org ");
    EXPECT_EQ(tk_bug_report_recipient(), "support@example.org");
    EXPECT_EQ(tk_bug_report_to(), "support@example.org");
}

// Without a recipient in the store the mail goes to the makers' mailbox,
// under their name: the link's recipient is never empty.
TEST(BugReportMail, WithoutASettingGoesToTheMakers)
{
    config_folder config;
    const std::string address = tk_support_address();
    // The built-in address is checked only for its '@', not for its value.
    ASSERT_NE(address.find('@'), std::string::npos) << address;
    EXPECT_EQ(tk_bug_report_to(), "Tessaly <" + address + ">");
    std::vector<std::string> opened;
    // The opener is cleared after the call, so later tests open no mail through this lambda.
    tk_mail_opener() = [&](const std::string& url) { opened.push_back(url); };
    tk_mail_bug_report("Fenkor 1.0 ", "boom");
    tk_mail_opener() = nullptr;
    ASSERT_EQ(opened.size(), 1u);
    // The fallback recipient "Name <address>" is escaped too: space %20, '<' %3C, '>' %3E.
    EXPECT_EQ(opened[0], "mailto:Tessaly%20%3C" + address + "%3E?subject=Bug%20report%20on%20Fenkor%201.0%20&body=boom");
}

TEST(BugReportMail, GoesToTheOpenerTheGuiSets)
{
    config_folder config;
    store_recipient("support@example.org");
    std::vector<std::string> opened;
    tk_mail_opener() = [&](const std::string& url) { opened.push_back(url); };
    tk_mail_bug_report("Quilan 1.0 ", "boom");
    tk_mail_opener() = nullptr;
    // With no opener set the report goes nowhere, so only the first URL is recorded.
    tk_mail_bug_report("Quilan 1.0 ", "nobody hears this");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "mailto:support@example.org?subject=Bug%20report%20on%20Quilan%201.0%20&body=boom");
}

TEST(Clipboard, TextGoesToTheWriterTheGuiSets)
{
    std::vector<std::string> written;
    tk_clipboard_writer() = [&](const std::string& text) { written.push_back(text); };
    tk_copy_to_clipboard("line\ncode=1");
    tk_clipboard_writer() = nullptr;
    // With the writer cleared, "lost" reaches nobody.
    tk_copy_to_clipboard("lost");
    EXPECT_EQ(written, std::vector<std::string>{"line\ncode=1"});
}
