// The text of an RTF document as the tests read it, without a reader.
#pragma once

#include <cctype>
#include <string>

namespace rtf_test {

// How a "\tab" of the document reads.
enum class tab_reading {
    blank,  // one blank, as a reader shows a short tab
    tab,    // a tab character, where tabs and blanks must be told apart
};

// The text of an RTF document: control words dropped ("\par" and "\line"
// a line end, "\tab" a blank or a tab as asked), "\'hh" bytes and escaped
// signs kept, braces and line ends of the file dropped, runs of blanks one
// blank.
inline std::string text_of(const std::string& rtf, tab_reading tabs = tab_reading::blank)
{
    std::string text;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{' || c == '}' || c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (!(c == ' ' && !text.empty() && (text.back() == ' ' || text.back() == '\n')))
                text += c;
            continue;
        }
        if (i + 1 >= rtf.size())
            break;
        const char next = rtf[i + 1];
        if (next == '\'' && i + 3 < rtf.size()) {
            text += static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
            i += 3;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            text += next;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end])))
            ++end;
        const std::string word = rtf.substr(i + 1, end - i - 1);
        while (end < rtf.size() && (rtf[end] == '-' || std::isdigit(static_cast<unsigned char>(rtf[end]))))
            ++end;
        if (end < rtf.size() && rtf[end] == ' ')
            ++end;
        if (word == "par" || word == "line")
            text += '\n';
        else if (word == "tab" && tabs == tab_reading::tab)
            text += '\t';
        else if (word == "tab" && !text.empty() && text.back() != ' ')
            text += ' ';
        i = end - 1;
    }
    return text;
}

}  // namespace rtf_test
