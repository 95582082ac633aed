/*
 * Checks that pdf_parse_xpdfrc keeps only the text-output settings: encoding, line ends, page
 * breaks and tiny characters, each of them optional in the result. One test feeds a mixed file
 * with CRLF and LF line ends, tab and multiple-space separators, a trailing comment and an
 * unrelated fontFile line. A parameterised suite then tries single lines whose value is unknown,
 * missing, quoted or followed by a second word, as well as repeated keys, commented-out lines and
 * empty input.
 */
#include "pdf_xpdfrc.h"

#include <gtest/gtest.h>

using pdfr::pdf_parse_xpdfrc;
using pdfr::pdf_text_eol;
using pdfr::pdf_text_settings;

namespace {

TEST(Xpdfrc, ReadsTheTextSettingsAndSkipsTheRest)
{
    const pdf_text_settings s = pdf_parse_xpdfrc("# our settings\r\n"
                                                 "textEncoding  Latin1\r\n"
                                                 "textEOL\tdos # windows line ends\n"
                                                 "fontFile Times-Roman /usr/share/fonts/times.pfb\n"
                                                 "textPageBreaks no\n"
                                                 "textKeepTinyChars yes");
    // The ASSERT comes first so that dereferencing encoding below never touches an empty optional.
    ASSERT_TRUE(s.encoding);
    EXPECT_EQ(*s.encoding, "Latin1");
    // The "# windows line ends" tail after dos still yields dos_crlf, while "textEOL dos mac"
    // below yields nothing, so a comment does not count as a second word.
    EXPECT_EQ(s.eol, pdf_text_eol::dos_crlf);
    EXPECT_EQ(s.page_breaks, false);
    EXPECT_EQ(s.keep_tiny_chars, true);
}

struct setting_case {
    const char* text;
    std::optional<pdf_text_eol> eol;
    std::optional<bool> page_breaks;
    // PrintTo lets gtest name a failing case by its text rather than by its raw bytes.
    friend void PrintTo(const setting_case& c, std::ostream* os) { *os << c.text; }
};

class XpdfrcValues : public testing::TestWithParam<setting_case> {};

TEST_P(XpdfrcValues, KnownValuesOnlyAndTheLastOneWins)
{
    const pdf_text_settings s = pdf_parse_xpdfrc(GetParam().text);
    EXPECT_EQ(s.eol, GetParam().eol);
    EXPECT_EQ(s.page_breaks, GetParam().page_breaks);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, XpdfrcValues,
    testing::Values(setting_case{"textEOL unix", pdf_text_eol::unix_lf, std::nullopt},
                    setting_case{"textEOL mac", pdf_text_eol::mac_cr, std::nullopt},
                    setting_case{"textEOL \"dos\"", pdf_text_eol::dos_crlf, std::nullopt},
                    setting_case{"textEOL windows", std::nullopt, std::nullopt},
                    setting_case{"textEOL", std::nullopt, std::nullopt},
                    setting_case{"textEOL dos mac", std::nullopt, std::nullopt},
                    setting_case{"textPageBreaks yes\ntextPageBreaks no", std::nullopt, false},
                    setting_case{"textPageBreaks maybe", std::nullopt, std::nullopt},
                    setting_case{"# textPageBreaks no", std::nullopt, std::nullopt},
                    setting_case{"", std::nullopt, std::nullopt}));

} // namespace
