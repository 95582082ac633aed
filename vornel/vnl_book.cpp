/*
 * Collects worksheets and global records in memory and writes them as the Book stream of a
 * compound file. next_book_record is a state machine that runs start, globals, sheets and end,
 * hands out records through record_cutter, and starts over after returning null.
 * book_stream::length measures the stream with place_sheets, and write_to then replays the
 * generators. dump_to checks the size before opening the output, adds the two property sets, then
 * writes and closes the file.
 */
#include "vnl_book.h"

#include "vnl_cfil.h"
#include "vnl_cp.h"
#include "vnl_props.h"
#include "tk_trace.h"

// Both property sets are built once here and reused by every dump.
workbook::workbook() : summary_(make_summary_information()), document_summary_(make_document_summary_information())
{
    tk_trace(2, "workbook::ctor");
}

workbook::~workbook() = default;

worksheet* workbook::sheet(std::string_view utf8_name)
{
    std::string name;
    // The limit applies to the converted Windows-1252 text, so a 300-character name keeps its
    // first 255.
    utf8_to_cp1252(utf8_name, name);
    tk_trace(2, "workbook::sheet(%s)", name.c_str());
    if (name.size() > kMaxSheetName)
        name.resize(kMaxSheetName);
    // The second argument is true only for the first sheet.
    sheets_.push_back(std::make_unique<worksheet>(globals_, sheets_.empty()));
    // Added in the same order as sheets_, so sheet_entries()[i] belongs to sheets_[i] in
    // place_sheets.
    globals_.add_sheet_entry(name);
    return sheets_.back().get();
}

std::uint64_t workbook::place_sheets()
{
    // With globals of 1000 bytes and sheets of 300 and 500, the positions are 1000 and 1300 and
    // the function returns 1800.
    globals_size_ = globals_.globals_size();
    sheet_sizes_.clear();
    std::uint64_t position = globals_size_;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        globals_.sheet_entries()[i].position = static_cast<std::uint32_t>(position);
        sheet_sizes_.push_back(sheets_[i]->sheet_size());
        position += sheet_sizes_.back();
    }
    return position;
}

std::unique_ptr<biff_record> workbook::next_book_record()
{
    // The remaining pieces of a cut record go out before any new record is generated.
    if (auto piece = cutter_.next())
        return piece;
    for (;;) {
        std::unique_ptr<biff_record> record;
        switch (step_) {
        case step::start:
            // Each pass, whether measuring or writing, re-places the sheets and restarts every
            // generator.
            place_sheets();
            globals_.restart();
            for (auto& s : sheets_)
                s->restart();
            step_ = step::globals;
            continue;
        case step::globals:
            record = globals_.next_global_record();
            if (!record) {
                step_ = step::sheets;
                sheet_index_ = 0;
                // The offset of the current sheet's BOF, kept in step with the positions from
                // place_sheets by adding each measured size.
                sheet_position_ = globals_size_;
                continue;
            }
            break;
        case step::sheets:
            if (sheet_index_ == sheets_.size()) {
                step_ = step::end;
                continue;
            }
            record = sheets_[sheet_index_]->next_sheet_record(static_cast<std::uint32_t>(sheet_position_));
            if (!record) {
                sheet_position_ += sheet_sizes_[sheet_index_];
                ++sheet_index_;
                continue;
            }
            break;
        case step::end:
            // Returns null once and rearms step::start, so the next call begins a new pass.
            step_ = step::start;
            return nullptr;
        }
        // Gives out the first piece and keeps the rest for the following calls.
        return cutter_.cut(std::move(record));
    }
}

std::uint64_t workbook::book_stream::length()
{
    // Measured once and cached for this book_stream.
    if (!measured_) {
        length_ = book_->place_sheets();
        measured_ = true;
    }
    return length_;
}

bool workbook::book_stream::write_to(output_file& out)
{
    // Resetting the step and the cutter drops whatever an earlier partial pass left behind.
    book_->step_ = step::start;
    book_->cutter_.reset();
    std::uint64_t written = 0;
    while (auto record = book_->next_book_record()) {
        out.write_bytes(record->data(), record->length());
        written += record->length();
    }
    // Reports failure when the bytes written differ from the measured length that the compound
    // file's layout was built on.
    return written == length();
}

int workbook::dump(const std::string& path)
{
    tk_trace(2, "workbook::dump(%s)", path.c_str());
    return dump_to(path, [&path](output_file& out) { return out.open(path); });
}

int workbook::dump(int descriptor)
{
    tk_trace(2, "workbook::dump(#%d)", descriptor);
    return dump_to("the open file", [descriptor](output_file& out) { return out.open(descriptor); });
}

int workbook::dump_to(const std::string& shown, const std::function<bool(output_file&)>& open)
{
    if (sheets_.empty())
        return wb_no_sheet;

    book_stream book(*this);
    // Checked before the output is opened, so an oversized book creates no file.
    if (book.length() > kMaxStreamLength) {
        tk_trace(3, "workbook::dump: the Book stream of %llu bytes is too large",
                 static_cast<unsigned long long>(book.length()));
        return wb_too_large;
    }
    compound_file file;
    file.add_stream("/Book", book);
    file.add_stream(std::string("/") + kSummaryStreamName, summary_);
    file.add_stream(std::string("/") + kDocumentSummaryStreamName, document_summary_);

    output_file out;
    if (!open(out)) {
        tk_trace(3, "workbook::dump: cannot open %s", shown.c_str());
        return wb_cannot_open;
    }
    // Close runs even after a failed write; the write's code takes precedence, and a failed close
    // matters only after a good write.
    const int result = file.write(out);
    const bool closed = out.close();
    if (result != wb_ok) {
        tk_trace(3, "workbook::dump: internal error %d writing %s", result, shown.c_str());
        return result;
    }
    if (!closed) {
        tk_trace(3, "workbook::dump: cannot write %s", shown.c_str());
        return wb_write_failed;
    }
    return wb_ok;
}
