// The file choosers of the files pages: a source to open and a destination
// to save, each with a filter, a title and a starting point taken from what
// the user already typed.
//
//   open_file_dialog dialog(owner, filter, title, edit_text);
//   if (dialog.choose_file()) edit = dialog.get_file_name();
//
// The starting point: the typed path's folder, with its name (without
// extension) proposed; an empty text leaves both to the chooser. The
// process's current folder is the same after the chooser as before. The
// save chooser never asks about overwriting (the files page asks on Next)
// and appends the default extension to a chosen name whose own extension
// is another one, ignoring case ("book" and "book.txt" get ".xls", "BOOK.XLS"
// stays). Names are never cut.
#pragma once

#include "g_svc.h"

#include <string>

class QWidget;

class file_dialog {
public:
    file_dialog(QWidget* owner, const std::string& filter, const std::string& title,
                const std::string& initial_path);
    virtual ~file_dialog() = default;

    // True when the user chose a file.
    virtual bool choose_file() = 0;
    const std::string& get_file_name() const { return file_name_; }

protected:
    QWidget* owner_;
    file_request request_;
    std::string file_name_;
};

class open_file_dialog : public file_dialog {
public:
    using file_dialog::file_dialog;
    bool choose_file() override;
};

class save_file_dialog : public file_dialog {
public:
    // The default extension with or without its dot ("xls", ".xls"); an
    // empty one is an internal error.
    save_file_dialog(QWidget* owner, const std::string& filter, const std::string& title,
                     const std::string& initial_path, const std::string& default_extension);
    bool choose_file() override;

    // The chosen name with the default extension appended when its own
    // extension is another one.
    static std::string with_extension(const std::string& chosen, const std::string& extension);

private:
    std::string extension_;  // with its dot
};
