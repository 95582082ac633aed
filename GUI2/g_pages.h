// The pages every wizard shares, filled with the product's values from its
// wizard_description:
//
//   welcome_page   103  greets; Next only
//   sel_file_page  104  source, password, destination; checked on Next
//   settings_page  107  the page range and the product's own controls
//   progress_page  105  runs the conversion on a worker thread
//   finish_page    106  "Open on exit"; Finish only
//
// Pages keep no settings of their own: they read the convertor when they
// are entered and write it on Next and Back.
#pragma once

#include "g_prod.h"
#include "g_wiz_pg.h"

#include "tk_conv.h"
#include "tk_threa.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

class welcome_page : public wizard_page {
    Q_OBJECT
public:
    static constexpr int kId = 103;
    explicit welcome_page(const wizard_description& description);

    bool page_init() override;
    void on_help() override;

private:
    const wizard_description& description_;
};

class sel_file_page : public wizard_page {
    Q_OBJECT
public:
    static constexpr int kId = 104;
    explicit sel_file_page(const wizard_description& description);

    bool page_init() override;
    int on_next() override;
    int on_back() override;
    void on_help() override;

    // The three fields into the convertor (the password only while "Use
    // password" is checked).
    void store_settings();
    // Proposes the destination for the source path.
    void begin_edit_dest(const std::string& source);
    void on_src_edited();
    void on_browse_src();
    void on_browse_dest();
    void on_checkbox();

protected:
    // The refusals of a file destination before the overwrite question
    // (throws tk_exception): not the source, then the toolkit's checks.
    virtual void check_file_destination(const std::string& destination, const std::string& source);
    std::string text_of(int id) const;

private:
    // The checks of Next after the names are given; throws tk_exception.
    // False: the user kept the existing destination.
    bool check_files(const std::string& source, const std::string& destination, const std::string& password);

    const wizard_description& description_;
    // The source text the destination was last proposed for, or found in
    // the field when the page was entered: leaving the field unchanged
    // proposes nothing (the page is entered with the focus in it).
    std::string proposed_source_;
};

// The page range group, " Page range to convert: ": "&All", "&Pages:" and
// the edit, which only "&Pages:" enables, with the hint below. The
// settings page shows it; the text wizard's files page too, with the two
// choices in one row.
class page_range_box {
public:
    page_range_box(wizard_page& page, const page_range_ids& ids, bool one_row);

    QGroupBox* group() const { return group_; }
    // The choice and the edit from the range text ("" is all pages).
    void load(const std::string& text);
    // The choice into the page list; tk_exception ("Invalid page range")
    // for a bad range.
    void store(pdfr::convertor_pages& pages) const;

private:
    void on_radio(int id);

    wizard_page& page_;
    page_range_ids ids_;
    QGroupBox* group_;
};

class settings_page : public wizard_page {
    Q_OBJECT
public:
    static constexpr int kId = 107;
    explicit settings_page(const wizard_description& description);

    bool page_init() override;
    int on_next() override;
    int on_back() override { return on_next(); }
    void on_help() override;

    // Throws tk_exception ("Invalid page range") for a bad range.
    void store_settings();
    void on_checkbox(int id);

    // For the product's controls: a check box (plain; Qt toggles it) routed
    // to on_checkbox, and the state of one.
    QCheckBox* add_check_box(QVBoxLayout* area, int id, const std::string& text);
    bool checked(int id) const;
    void set_checked(int id, bool on);

private:
    const wizard_description& description_;
    page_range_box range_;
};

class progress_page : public wizard_page {
    Q_OBJECT
public:
    static constexpr int kId = 105;
    // The line that asks to wait while the run goes on (hidden once a run
    // has failed) and a failed run's message (below the bar): controls of
    // ours.
    static constexpr int kRunningText = 1322;
    static constexpr int kFailureText = 1324;
    // The header's subtitle while a run goes on, and once one has failed.
    static constexpr char kRunningSubtitle[] = "Document converting is in progress";
    static constexpr char kFailedSubtitle[] = "Document converting did not complete";

    explicit progress_page(const wizard_description& description);
    // Closes the port and stops the worker first, so nothing waits on a
    // window that is going.
    ~progress_page() override;

    bool page_init() override;
    void on_timer() override;
    void on_help() override;
    void on_closing() override;
    bool busy() const override;

    bool running() const { return thread_.is_running(); }

private:
    void show_counters();
    void run_ended();

    const wizard_description& description_;
    // The worker: runs the product convertor, which it does not own.
    tk_thread thread_;
};

class finish_page : public wizard_page {
    Q_OBJECT
public:
    static constexpr int kId = 106;
    explicit finish_page(const wizard_description& description);

    bool page_init() override;
    bool on_finish() override;

private:
    const wizard_description& description_;
};
