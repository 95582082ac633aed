// tk_mail_bug_report: the report of an internal error, mailed by the user.
//
// The report becomes a mailto: link (RFC 6068) that the user's own mail
// program opens as a new message: subject "Bug report on " and the
// wizard's title, the error text as its body. Nothing is sent without the
// user seeing it. The recipient is a setting of the settings store, not a
// constant of the program: the value kBugReportValue of the key
// kBugReportKey; without it the mail goes to the makers' support mailbox,
// "Tessaly <address>", the address set when the program is built (the
// CMake value TESSALY_SUPPORT_MAIL).
//
// The toolkit knows no GUI: the link goes to an opener that the wizard
// framework sets at its start. Without an opener the report is only
// traced. Nothing is reported to the caller either way.
#pragma once

#include <functional>
#include <string>

inline constexpr char kBugReportKey[] = "Software\\Tessaly\\Support";
inline constexpr char kBugReportValue[] = "bug report address";

inline constexpr char kBugReportName[] = "Tessaly";

// The recipient from the settings store; empty when absent or unreadable.
// Reads the store only (creates no key).
std::string tk_bug_report_recipient();

// The makers' support mailbox, as built in (an address, no name).
std::string tk_support_address();

// Whom the mail goes to: the store's recipient, else "Tessaly <address>"
// with the makers' support mailbox.
std::string tk_bug_report_to();

// "mailto:" + recipient + "?subject=...&body=...", every byte outside the
// unreserved characters percent-encoded, line ends as "%0D%0A".
std::string tk_bug_report_url(const std::string& recipient, const std::string& title,
                              const std::string& message);

void tk_mail_bug_report(const std::string& title, const std::string& message);

// Opens a URL with the user's program; set by the GUI, empty otherwise.
std::function<void(const std::string& url)>& tk_mail_opener();
