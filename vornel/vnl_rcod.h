// The return codes of the workbook writer. It reports by these codes and
// throws nothing of its own; only the standard library's allocation
// failure can come out of it as an exception.
#pragma once

enum wb_result : int {
    wb_ok = 0,
    // Stored, with the value brought within the format's limits (a column
    // width above 255 characters, a row height outside 1 to 409 points).
    wb_clamped = 1,
    // workbook::dump: the destination cannot be opened (created or truncated).
    wb_cannot_open = -1,
    // workbook::dump: a write or the close of the destination failed; the
    // file left behind is incomplete.
    wb_write_failed = -2,
    // A row beyond 16383, a column beyond 255, or a setter's number outside
    // its table: nothing is stored or changed.
    wb_out_of_range = -3,
    // workbook::dump: the Book stream would exceed the 32-bit sizes and
    // positions of the format; no file is created.
    wb_too_large = -4,
    // workbook::dump: a stream came out with another length than measured
    // beforehand (a defect of the writer); the file is not usable.
    wb_internal_error = -5,
    // workbook::dump: the workbook has no sheet; no file is created.
    wb_no_sheet = -100,
};
