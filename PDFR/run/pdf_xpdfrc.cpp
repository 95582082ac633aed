/*
 * Reads the text-output settings from the first xpdfrc file found, looked for in HOME's folder and
 * then in the program's folder. pdf_read_xpdfrc builds the list of places, skips any that fails
 * the file check or cannot be opened, reads at most kMaxFileBytes of the first one that opens, and
 * hands that text to pdf_parse_xpdfrc. The parser splits each line into words with words_of and
 * acts only on lines of exactly two words whose command it knows. A setting no line gives stays an
 * empty optional.
 */
#include "pdf_xpdfrc.h"

#include "tk_trace.h"
#include "tk_utils.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace pdfr {

namespace {

const char kFileName[] = "xpdfrc";
// A configuration file is a few lines; a larger one is no configuration.
constexpr std::streamsize kMaxFileBytes = 1 << 20;

// Splits a line into words; a word in double quotes may hold blanks.
std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        // A '#' that starts a word ends the line, but a '#' inside a word is kept, so "a#b" stays
        // one word.
        if (at >= line.size() || line[at] == '#')
            break;
        std::string word;
        if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            // An unclosed quote takes the rest of the line as the word, and "" gives an empty word
            // that still counts as one.
            word = std::string(line.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
            at = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                word += line[at++];
        }
        words.push_back(word);
    }
    return words;
}

std::optional<bool> yes_no(const std::string& value)
{
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return std::nullopt;
}

std::optional<std::string> read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(kMaxFileBytes), '\0');
    in.read(text.data(), kMaxFileBytes);
    // gcount is the number of bytes actually read: a 300-byte file leaves 300 characters, and a
    // larger file is cut at 1 MiB without notice.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

pdf_text_settings pdf_parse_xpdfrc(std::string_view text)
{
    pdf_text_settings settings;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::vector<std::string> words = words_of(text.substr(start, end - start));
        // On the last line end equals the text's size, so start passes it and the loop ends.
        start = end + 1;
        // A trailing comment does not count, since "textEOL unix # note" gives two words, but
        // "textEOL unix extra" is skipped whole.
        if (words.size() != 2)
            continue;
        const std::string& command = words[0];
        const std::string& value = words[1];
        if (command == "textEncoding") {
            settings.encoding = value;
        } else if (command == "textEOL") {
            // An unknown value leaves the setting as an earlier line set it; among valid lines the
            // last one wins.
            if (value == "unix")
                settings.eol = pdf_text_eol::unix_lf;
            else if (value == "dos")
                settings.eol = pdf_text_eol::dos_crlf;
            else if (value == "mac")
                settings.eol = pdf_text_eol::mac_cr;
        } else if (command == "textPageBreaks") {
            if (const auto flag = yes_no(value))
                settings.page_breaks = flag;
        } else if (command == "textKeepTinyChars") {
            if (const auto flag = yes_no(value))
                settings.keep_tiny_chars = flag;
        }
    }
    return settings;
}

pdf_text_settings pdf_read_xpdfrc()
{
    std::vector<std::string> places;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        places.push_back(std::string(home) + "/" + kFileName);
    places.push_back(tk_get_module_folder() + kFileName);
    for (const std::string& path : places) {
        if (!tk_is_file_exist(path, kFileReadOnly))
            continue;
        if (const auto text = read_text(path)) {
            tk_trace(1, "xpdfrc: %s", path.c_str());
            return pdf_parse_xpdfrc(*text);
        }
    }
    return {};
}

}  // namespace pdfr
