// Writes a workbook of CELLS label cells for bench/workbook_bench.py:
// rows of 20 labels of 12 to 30 characters, 16000 rows to a sheet, a few
// merged ranges and column widths per sheet.
//
// usage: workbook_bench CELLS OUT_PATH
#include "vnl_book.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: workbook_bench CELLS OUT_PATH\n");
        return 2;
    }
    constexpr long kColumns = 20;
    constexpr long kRowsPerSheet = 16000;
    const long cells = std::strtol(argv[1], nullptr, 10);
    workbook book;
    worksheet* sheet = nullptr;
    std::string text;
    for (long n = 0; n < cells; ++n) {
        const long row = n / kColumns % kRowsPerSheet;
        const long column = n % kColumns;
        if (row == 0 && column == 0) {
            sheet = book.sheet("Page_" + std::to_string(n / (kColumns * kRowsPerSheet) + 1));
            for (int c = 0; c < kColumns; ++c)
                sheet->colwidth(c, 10 + c);
            for (int r = 0; r < 100; ++r)
                sheet->merge(r * 10, 0, r * 10, 1);
        }
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        (void)ec;
        text.assign("Caf\u00E9 item ");
        text.append(digits, end);
        text.append(static_cast<std::size_t>(n % 13), '.');
        sheet->label(static_cast<int>(row), static_cast<int>(column), text);
    }
    const int result = book.dump(argv[2]);
    if (result != wb_ok) {
        std::fprintf(stderr, "workbook_bench: dump returned %d\n", result);
        return 1;
    }
    return 0;
}
