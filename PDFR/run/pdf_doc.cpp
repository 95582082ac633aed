#include "pdf_doc.h"

#include "pdf_fstr.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <poppler/Error.h>
#include <poppler/ErrorCodes.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/XRef.h>
#include <goo/GooString.h>
#include <goo/gfile.h>

#include <memory>

namespace pdfr {

const char kCannotReadPdf[] =
    "The program cannot read PDF document. It might be corrupted or\ndoes not comply with Adobe PDF format.";
const char kIncorrectPassword[] = "Incorrect password";

namespace {

// The library's warnings and errors are not the user's business.
void silent(ErrorCategory, Goffset, const char*) {}

// The security handlers the library has: a document encrypted by another
// one cannot be read whatever the password.
bool has_security_handler(PDFDoc& doc)
{
    XRef* xref = doc.getXRef();
    if (xref == nullptr)
        return false;
    Object* trailer = xref->getTrailerDict();
    if (trailer == nullptr || !trailer->isDict())
        return false;
    const Object encrypt = trailer->dictLookup("Encrypt");
    if (!encrypt.isDict())
        return false;
    const Object filter = encrypt.dictLookup("Filter");
    return filter.isName("Standard");
}

std::optional<GooString> goo(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return GooString(text->c_str(), text->size());
}

} // namespace

pdf_global_params::pdf_global_params()
{
    globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    setErrorCallback(silent);
}

pdf_global_params::~pdf_global_params()
{
    globalParams.reset();
}

std::optional<std::string> pdf_password(const std::string& typed)
{
    if (typed.empty())
        return std::nullopt;
    return typed;
}

std::string pdf_password_mask(const std::optional<std::string>& password)
{
    if (!password)
        return "[NULL]";
    return "***";
}

std::unique_ptr<PDFDoc> pdf_open_document(const std::string& path,
                                          const std::optional<std::string>& owner_password,
                                          const std::optional<std::string>& user_password)
{
    tk_trace(1, "PDFDoc::ctor(name=%s,pswd=%s)", path.c_str(), pdf_password_mask(owner_password).c_str());
    setErrorCallback(silent);
    // The library reads the file through a stream of ours that reads it in
    // larger pieces (the document owns the stream). A file that does not
    // open is one we cannot read, as the library would say.
    std::unique_ptr<PDFDoc> doc;
    if (std::shared_ptr<GooFile> file = GooFile::open(path)) {
        auto* stream = new pdfr::pdf_file_stream(file, std::make_shared<GooString>(path), file->size());
        doc = std::make_unique<PDFDoc>(stream, goo(owner_password), goo(user_password));
    }
    tk_trace(1, "PDFDoc::setup");
    tk_trace(1, "PDFDoc::checkEncryption");
    if (doc == nullptr)
        throw tk_exception(kCannotReadPdf, tk_level::error);
    if (!doc->isOk()) {
        // A wrong password and an encryption without handler look alike
        // to the library: the trailer tells them apart.
        if (doc->getErrorCode() == errEncrypted && has_security_handler(*doc))
            throw tk_exception(kIncorrectPassword, tk_level::error);
        // Everything else, a missing or empty file included, is a document
        // we cannot read; its page count is never asked.
        throw tk_exception(kCannotReadPdf, tk_level::error);
    }
    tk_trace(1, "PDFDoc::checkEncryption - END ***");
    tk_trace(1, "PDFDoc::setup - step #1");
    tk_trace(1, "PDFDoc::setup - step #2");
    return doc;
}

}  // namespace pdfr
