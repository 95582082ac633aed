// Writes the workbooks that check_workbook_sample.py gives to independent readers,
// each with a JSON file of what a reader should find in it:
//   sample.xls   three sheets: accented labels, numbers, fonts, widths,
//                heights, merges (300 on one sheet), a label of 300 characters
//   large.xls    over 8 MB of labels (the compound file needs DIFAT sectors)
//
// usage: workbook_sample OUT_DIR
#include "vnl_book.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The expectations, written as JSON. Texts are UTF-8 as a reader should
// decode them; numbers are written without the locale.
class expectations {
public:
    void begin_sheet(const std::string& name)
    {
        if (!sheets_.empty())
            sheets_ += ",\n";
        sheets_ += "{\"name\": " + quoted(name);
        cells_.clear();
        merges_.clear();
        widths_.clear();
        heights_.clear();
    }
    void label(int row, int column, const std::string& text, const std::string& font = "")
    {
        add(cells_, "[" + number(row) + ", " + number(column) + ", " + quoted(text) + font_part(font) + "]");
    }
    void value(int row, int column, double v, const std::string& font = "")
    {
        add(cells_, "[" + number(row) + ", " + number(column) + ", " + number(v) + font_part(font) + "]");
    }
    void merge(int r1, int c1, int r2, int c2)
    {
        add(merges_, "[" + number(r1) + ", " + number(r2) + ", " + number(c1) + ", " + number(c2) + "]");
    }
    void width(int column, int units) { add(widths_, "[" + number(column) + ", " + number(units) + "]"); }
    void height(int row, int twips) { add(heights_, "[" + number(row) + ", " + number(twips) + "]"); }
    // rows and columns: as far as cells, merged ranges and row heights
    // reach; value_rows: up to the last row that holds a value.
    void end_sheet(int rows, int columns, int value_rows)
    {
        sheets_ += ", \"rows\": " + number(rows) + ", \"columns\": " + number(columns) +
                   ", \"value_rows\": " + number(value_rows) + ",\n \"cells\": [" + cells_ +
                   "],\n \"merges\": [" + merges_ + "],\n \"widths\": [" + widths_ + "],\n \"heights\": [" +
                   heights_ + "]}";
    }
    bool write(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "{\"sheets\": [\n" << sheets_ << "\n]}\n";
        return static_cast<bool>(out);
    }

    // {"name": ..., "height": twips, "weight": ..., "italic": 0/1, "colour": palette index}
    static std::string font(const std::string& name, int height, int weight, bool italic, int colour)
    {
        return "{\"name\": " + quoted(name) + ", \"height\": " + number(height) + ", \"weight\": " + number(weight) +
               ", \"italic\": " + number(italic ? 1 : 0) + ", \"colour\": " + number(colour) + "}";
    }

private:
    static void add(std::string& list, const std::string& item)
    {
        if (!list.empty())
            list += ", ";
        list += item;
    }
    static std::string font_part(const std::string& font) { return font.empty() ? "" : ", " + font; }
    static std::string number(double v)
    {
        char text[32];
        auto [end, ec] = std::to_chars(text, text + sizeof text, v);
        (void)ec;
        return std::string(text, end);
    }
    static std::string quoted(const std::string& text)
    {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    std::string sheets_, cells_, merges_, widths_, heights_;
};

const std::string kDefaultFont = expectations::font("Arial", 200, 400, false, 8);

// Labels as given (UTF-8) and as a reader decodes them from Windows-1252.
struct label_case {
    const char* given;
    const char* read;
};
const label_case kLabels[] = {
    {"Caf\u00E9 cr\u00E8me", "Caf\u00E9 cr\u00E8me"},
    {"\u00C6r\u00F8sk\u00F8bing", "\u00C6r\u00F8sk\u00F8bing"},
    {"na\u00EFve \u00FCber \u00DF", "na\u00EFve \u00FCber \u00DF"},
    {"Prix: 10 \u20AC \u2013 \u201Cquoted\u201D", "Prix: 10 \u20AC \u2013 \u201Cquoted\u201D"},
    {"\u010Capek \u4E2D", "?apek ?"},
    {"a,b;\"c\"", "a,b;\"c\""},
};

bool write_sample(const std::string& folder)
{
    workbook book;
    expectations expected;

    // Sheet 1: labels, numbers and fonts.
    {
        worksheet* s = book.sheet("Page_1");
        expected.begin_sheet("Page_1");
        int row = 0;
        for (const label_case& c : kLabels) {
            s->label(row, 0, c.given);
            expected.label(row, 0, c.read, kDefaultFont);
            ++row;
        }
        const double numbers[] = {0.0, -1.5, 3.141592653589793, 1e15, 42.0};
        for (int i = 0; i < 5; ++i) {
            s->number(i, 1, numbers[i]);
            expected.value(i, 1, numbers[i], kDefaultFont);
        }
        s->label(0, 2, "italic")->set_italic(true);
        expected.label(0, 2, "italic", expectations::font("Arial", 200, 400, true, 8));
        label_cell* bold = s->label(1, 2, "bold courier");
        bold->set_font_weight(0);
        bold->set_font_name("Courier New");
        bold->set_font_height(280);
        expected.label(1, 2, "bold courier", expectations::font("Courier New", 280, 700, false, 8));
        label_cell* red = s->label(2, 2, "red");
        red->set_font_colour(1); // palette index 16
        red->set_horizontal_alignment(2);
        expected.label(2, 2, "red", expectations::font("Arial", 200, 400, false, 16));
        // The same setters on another cell share the font.
        s->label(3, 2, "italic too")->set_italic(true);
        expected.label(3, 2, "italic too", expectations::font("Arial", 200, 400, true, 8));

        std::string long_text(300, 'x');
        s->label(7, 0, long_text);
        expected.label(7, 0, std::string(252, 'x') + "...", kDefaultFont);

        s->colwidth(0, 30);
        expected.width(0, 30 * 256);
        s->colwidth(2, 300); // clamped to 255 characters
        expected.width(2, 255 * 256);
        s->rowheight(0, 30);
        expected.height(0, 600);
        s->rowheight(1, 500); // clamped to 409 points
        expected.height(1, 409 * 20);
        s->merge(8, 0, 9, 2);
        expected.merge(8, 0, 9, 2);
        s->label(8, 0, "merged");
        expected.label(8, 0, "merged", kDefaultFont);
        expected.end_sheet(10, 3, 9);
    }
    // Sheet 2: 300 merged ranges, more than one MERGEDCELLS record holds.
    {
        worksheet* s = book.sheet("Merges \u00E9t\u00E9");
        expected.begin_sheet("Merges \u00E9t\u00E9");
        for (int i = 0; i < 300; ++i) {
            const int r = 2 * i;
            s->label(r, 0, "m" + std::to_string(i));
            expected.label(r, 0, "m" + std::to_string(i), kDefaultFont);
            s->merge(r, 0, r + 1, 1);
            expected.merge(r, 0, r + 1, 1);
        }
        s->number(0, 3, 7.25, 2); // format "0.00"
        expected.value(0, 3, 7.25, kDefaultFont);
        expected.end_sheet(600, 4, 599);
    }
    // Sheet 3: a few cells given out of order; the last one at a position stays.
    {
        worksheet* s = book.sheet("Page_3");
        expected.begin_sheet("Page_3");
        s->label(40, 5, "last row");
        s->label(0, 0, "first");
        s->label(40, 5, "last row, replaced");
        s->number(20, 255, 255.0);
        expected.label(0, 0, "first", kDefaultFont);
        expected.value(20, 255, 255.0, kDefaultFont);
        expected.label(40, 5, "last row, replaced", kDefaultFont);
        s->rowheight(41, 15); // a row without cells
        expected.end_sheet(41, 256, 41);
    }
    return book.dump(folder + "/sample.xls") == wb_ok && expected.write(folder + "/sample.json");
}

// Labels of 20 to 30 characters in three sheets of 10000 rows by 10 columns,
// about 11 MB; the expectations list every 997th cell.
bool write_large(const std::string& folder)
{
    constexpr int kSheets = 3;
    constexpr int kRows = 10000;
    constexpr int kColumns = 10;
    constexpr int kProbeStep = 997;
    workbook book;
    expectations expected;
    int n = 0;
    for (int k = 0; k < kSheets; ++k) {
        const std::string name = "Large " + std::to_string(k + 1);
        worksheet* s = book.sheet(name);
        expected.begin_sheet(name);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c, ++n) {
                const std::string text = "r\u00E9sum\u00E9 " + std::to_string(n) + std::string(n % 11, '.');
                s->label(r, c, text);
                if (n % kProbeStep == 0)
                    expected.label(r, c, text);
            }
        expected.end_sheet(kRows, kColumns, kRows);
    }
    return book.dump(folder + "/large.xls") == wb_ok && expected.write(folder + "/large.json");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: workbook_sample OUT_DIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!write_sample(folder) || !write_large(folder)) {
        std::fprintf(stderr, "workbook_sample: cannot write the workbooks in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
