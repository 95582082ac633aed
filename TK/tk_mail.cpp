/*
 * Builds a mailto: link for a bug report and hands it to the GUI's opener. The recipient comes
 * from the settings file behind kBugReportKey, else from the address fixed at build time. The
 * local encode() percent-encodes every part of the link. Without an opener the link is built but
 * only traced.
 */
#include "tk_mail.h"

#include "plat_reg.h"
#include "tk_trace.h"
#include "tk_utils.h"

#include <string_view>

#ifndef TESSALY_SUPPORT_MAIL
#error "TESSALY_SUPPORT_MAIL (the makers' support mailbox) is set by the build"
#endif

namespace {

const char kSubjectPrefix[] = "Bug report on ";

bool is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Percent-encodes the bytes of `text`; `keep` are left as they are. A line
// end ("\n", "\r\n" or a lone "\r") is written as CR LF.
std::string encode(const std::string& text, const char* keep = "")
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Any line end becomes one CR LF. A CR followed by LF is consumed as a pair, so "a\r\nb"
        // and "a\nb" both give a%0D%0Ab, while "\n\r" gives two pairs.
        if (c == '\r' || c == '\n') {
            out += "%0D%0A";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        // Bytes listed in keep pass unencoded; a zero byte is always encoded.
        const bool kept = c != 0 && std::string_view(keep).find(static_cast<char>(c)) != std::string_view::npos;
        if (is_unreserved(c) || kept) {
            out += static_cast<char>(c);
            continue;
        }
        // Example: a space (0x20) becomes %20, and '@' outside keep becomes %40.
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0f];
    }
    return out;
}

} // namespace

std::string tk_bug_report_recipient()
{
    std::string file;
    // A missing or unreadable settings file gives an empty recipient, not an error.
    if (plat::reg_key_file(kBugReportKey, &file) != 0)
        return {};
    plat::reg_values values;
    if (plat::reg_load_file(file, &values) != 0)
        return {};
    // Assigning from c_str() stops at the first zero byte, so a stored terminator is not copied
    // into the recipient.
    std::string recipient;
    for (const plat::reg_value& value : values) {
        // Of two values with one name the later counts, as in the store.
        if (value.name == kBugReportValue && value.type == plat::kRegSz)
            recipient.assign(value.data.c_str());
    }
    return tk_trim(recipient);
}

std::string tk_support_address()
{
    return TESSALY_SUPPORT_MAIL;
}

std::string tk_bug_report_to()
{
    std::string recipient = tk_bug_report_recipient();
    if (!recipient.empty())
        return recipient;
    const std::string address = tk_support_address();
    if (address.empty())
        return {};
    // The result is kBugReportName followed by the address in angle brackets.
    return std::string(kBugReportName) + " <" + address + ">";
}

std::string tk_bug_report_url(const std::string& recipient, const std::string& title,
                              const std::string& message)
{
    // Only the recipient keeps '@'. The subject and body encode everything outside the unreserved
    // set, so '&', '=' or '?' in them cannot split the query.
    return "mailto:" + encode(recipient, "@") + "?subject=" + encode(kSubjectPrefix + title) +
           "&body=" + encode(message);
}

void tk_mail_bug_report(const std::string& title, const std::string& message)
{
    tk_trace(2, "tk_mail_bug_report");
    const std::string url = tk_bug_report_url(tk_bug_report_to(), title, message);
    auto& opener = tk_mail_opener();
    if (!opener) {
        tk_trace(2, "No mail program to hand the report to");
        return;
    }
    opener(url);
}

std::function<void(const std::string& url)>& tk_mail_opener()
{
    static std::function<void(const std::string& url)> opener;
    return opener;
}
