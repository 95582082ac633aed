/*
 * Defines tk_file's error texts and the base's construction and destruction; the name is made
 * absolute through tk_fname.
 */
#include "tk_file.h"

#include "tk_excep.h"
#include "tk_fname.h"
#include "tk_trace.h"
#include "tk_utils.h"

const char kFileBadPath[] = "Bad path or busy with another process";
const char kFileCannotOpen[] = "Error opening file";
const char kFileCannotRead[] = "Error reading from file";
const char kFileCannotWrite[] = "Cannot write into file";

tk_file::tk_file(const std::string& name, unsigned char mode) : mode_(mode)
{
    tk_trace(2, "tk_file::tk_file(%s)", name.c_str());
    TK_CHECK(!name.empty());
    name_ = tk_fname(name).get_path();
    tk_trace(2, "Canonized file name: %s", name_.c_str());
    // Without kWrite the file must already exist; kCreate alone does not waive this check.
    if ((mode_ & kWrite) == 0 && !tk_is_file_exist(name_, kFileReadOnly))
        throw tk_exception(kFileBadPath, tk_level::error);
}

tk_file::~tk_file()
{
    tk_trace(2, "tk_file::~tk_file");
    if (file_ != nullptr)
        std::fclose(file_);
}
