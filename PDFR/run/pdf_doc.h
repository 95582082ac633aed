// The PDF library as the converters use it: its global parameters, owned
// by a convertor for its lifetime, and the document open that fails by
// exception.
#pragma once

#include <memory>
#include <optional>
#include <string>

class PDFDoc;

namespace pdfr {

// Creates the library's global parameters (and silences the library's own
// warnings) for its lifetime.
class pdf_global_params {
public:
    pdf_global_params();
    ~pdf_global_params();
    pdf_global_params(const pdf_global_params&) = delete;
    pdf_global_params& operator=(const pdf_global_params&) = delete;
};

extern const char kCannotReadPdf[];
extern const char kIncorrectPassword[];

// Opens the document. Throws tk_exception level 1 with kCannotReadPdf for a
// file that cannot be read (missing, empty, damaged, an encryption nobody
// handles) and kIncorrectPassword for a password that opens it neither as
// owner nor as user. The returned document is always ok.
std::unique_ptr<PDFDoc> pdf_open_document(const std::string& path,
                                          const std::optional<std::string>& owner_password,
                                          const std::optional<std::string>& user_password);

// A password as typed: the empty text means none.
std::optional<std::string> pdf_password(const std::string& typed);

// What traces write in place of a password.
std::string pdf_password_mask(const std::optional<std::string>& password);

}  // namespace pdfr
