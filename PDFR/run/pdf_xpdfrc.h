// The text settings of an optional "xpdfrc" file. The PDF library reads no
// configuration file of its own here, so we read the few settings that
// shape its text output: looked for in the folder named by HOME, then
// beside the program. Anything else in the file is ignored.
//
//   # comment
//   textEncoding    Latin1          (UTF-8, Latin1, ASCII7, UCS-2, ...)
//   textEOL         unix | dos | mac
//   textPageBreaks  yes | no
//   textKeepTinyChars yes | no
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdfr {

enum class pdf_text_eol { unix_lf, dos_crlf, mac_cr };

struct pdf_text_settings {
    std::optional<std::string> encoding;
    std::optional<pdf_text_eol> eol;
    std::optional<bool> page_breaks;
    std::optional<bool> keep_tiny_chars;
};

// Settings of one file's text; unknown commands and bad values are skipped.
pdf_text_settings pdf_parse_xpdfrc(std::string_view text);

// The first "xpdfrc" found ($HOME/xpdfrc, then beside the program); no
// settings when there is none.
pdf_text_settings pdf_read_xpdfrc();

}  // namespace pdfr
