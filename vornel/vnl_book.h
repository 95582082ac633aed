// The spreadsheet workbook writer: a BIFF5 workbook in the "Book" stream of
// an OLE2 compound file, beside the SummaryInformation and the
// DocumentSummaryInformation property sets.
//
//   workbook book;
//   worksheet* sheet = book.sheet("Page_1");
//   sheet->label(0, 0, "Total (\u20AC)")->set_italic(true);
//   sheet->number(0, 1, 12.5, 2);
//   sheet->colwidth(0, 20);
//   sheet->merge(1, 0, 1, 3);
//   if (book.dump("out.xls") != wb_ok) ...
//
// Everything is collected in memory; nothing reaches the disk before dump.
// The dump first measures the global records and every sheet (a dry run
// of their generators), so that the stream positions in BOUNDSHEET and
// INDEX and the layout of the compound file are known, then writes the
// file in one sequential pass, the Book stream straight from the
// generators, one record at a time. The writer reports by return codes
// (vnl_rcod.h) and throws nothing of its own; its destructor never throws.
#pragma once

#include "vnl_cell.h"
#include "vnl_glob.h"
#include "vnl_rcod.h"
#include "vnl_recs.h"
#include "vnl_sheet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class workbook {
public:
    static constexpr std::size_t kMaxSheetName = 255; // characters

    workbook();
    ~workbook();
    workbook(const workbook&) = delete;
    workbook& operator=(const workbook&) = delete;

    // A new empty sheet after the others, named by utf8 (written in
    // Windows-1252, at most 255 characters). The workbook owns it; the
    // first sheet is the one shown when the file opens.
    worksheet* sheet(std::string_view utf8_name);

    // Writes the workbook to path (created or truncated). wb_ok;
    // wb_no_sheet or wb_too_large (no file created); wb_cannot_open;
    // wb_write_failed (the file is incomplete); wb_internal_error. A
    // workbook may be dumped again, to the same or another path.
    int dump(const std::string& path);
    // The same through a copy of an open descriptor of an empty file that
    // its owner created (a temporary beside the destination), written from
    // its start; the descriptor stays open.
    int dump(int descriptor);

    // The next record of the Book stream, or none at the end (the next
    // call starts over): the global records, then each sheet's records,
    // records above 2000 data bytes handed out in pieces.
    std::unique_ptr<biff_record> next_book_record();

    workbook_globals& globals() { return globals_; }
    std::size_t sheet_count() const { return sheets_.size(); }
    worksheet* sheet_at(std::size_t i) { return sheets_[i].get(); }

private:
    enum class step { start, globals, sheets, end };

    // The Book stream as a stream of the compound file: its length is
    // measured before it is written.
    class book_stream : public stream_source {
    public:
        explicit book_stream(workbook& book) : book_(&book) {}
        std::uint64_t length() override;
        bool write_to(output_file& out) override;

    private:
        workbook* book_;
        std::uint64_t length_ = 0;
        bool measured_ = false;
    };

    // The dump into the file `open` opens; `shown` names it in the traces.
    int dump_to(const std::string& shown, const std::function<bool(output_file&)>& open);

    // Measures the globals and the sheets and gives every sheet its position.
    std::uint64_t place_sheets();

    workbook_globals globals_;
    std::vector<std::unique_ptr<worksheet>> sheets_;
    std::vector<std::uint64_t> sheet_sizes_;
    buffer_chain summary_;
    buffer_chain document_summary_;

    step step_ = step::start;
    std::size_t sheet_index_ = 0;
    std::uint64_t sheet_position_ = 0;
    std::uint64_t globals_size_ = 0;
    record_cutter cutter_;
};
