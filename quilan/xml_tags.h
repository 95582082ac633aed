// xml_tags: the element names of the XML document.
//
// Pages, paragraphs, lines, tables, column runs and rows each have a name
// the user may change or switch off. An empty name switches its element
// off: its open and close texts are empty and the writer leaves them out,
// so the element's content is written without it. The root "document" is
// not one of them and never changes.
//
// A name is well formed when it is empty, or begins with an ASCII letter
// or '_' and goes on with ASCII letters, digits and '_'. The setters
// refuse anything else; names restored from the settings store that are
// not well formed give way to the default, so the document always parses.
#pragma once

#include <array>
#include <string>

enum class xml_tag { cell, column, line, page, par, row, table };

inline constexpr int kXmlTagCount = 7;

extern const char kInvalidXmlTag[];

class xml_tags {
public:
    xml_tags();
    ~xml_tags();

    static bool is_valid_name(const std::string& text);
    static const char* default_name(xml_tag which);

    // Stores a valid name; throws tk_exception kInvalidXmlTag (level 1)
    // and keeps the old name otherwise.
    void set(xml_tag which, const std::string& text);
    // A name read back from the settings store: the default when it is
    // not valid.
    void restore(xml_tag which, const std::string& text);
    const std::string& name(xml_tag which) const { return names_[index(which)]; }

    void set_cell(const std::string& text) { set(xml_tag::cell, text); }
    void set_column(const std::string& text) { set(xml_tag::column, text); }
    void set_line(const std::string& text) { set(xml_tag::line, text); }
    void set_page(const std::string& text) { set(xml_tag::page, text); }
    void set_par(const std::string& text) { set(xml_tag::par, text); }
    void set_row(const std::string& text) { set(xml_tag::row, text); }
    void set_table(const std::string& text) { set(xml_tag::table, text); }

    // prefix + name + ">", or the empty text for an empty name. The prefix
    // is "<" or "</"; a null or empty one is an internal error.
    static std::string make_tag(const char* prefix, const std::string& name);

    std::string open(xml_tag which) const { return make_tag("<", name(which)); }
    std::string close(xml_tag which) const { return make_tag("</", name(which)); }

    std::string open_column() const { return open(xml_tag::column); }
    std::string close_column() const { return close(xml_tag::column); }
    std::string open_line() const { return open(xml_tag::line); }
    std::string close_line() const { return close(xml_tag::line); }
    std::string open_page() const { return open(xml_tag::page); }
    std::string close_page() const { return close(xml_tag::page); }
    std::string open_par() const { return open(xml_tag::par); }
    std::string close_par() const { return close(xml_tag::par); }
    std::string open_row() const { return open(xml_tag::row); }
    std::string close_row() const { return close(xml_tag::row); }
    std::string open_table() const { return open(xml_tag::table); }
    std::string close_table() const { return close(xml_tag::table); }

private:
    static std::size_t index(xml_tag which) { return static_cast<std::size_t>(which); }

    std::array<std::string, kXmlTagCount> names_;
};
