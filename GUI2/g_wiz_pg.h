// wizard_page: the base of every page of every wizard.
//
// A page is a widget in the shell's page stack with a dialog id (103 the
// welcome page, 104 files, 107 settings, 105 progress, 106 completion), a
// place (first: Next only; middle: Back and Next, with the header's title
// and subtitle; last: Finish only) and a help flag. The shell calls its
// virtual operations:
//
//   page_init        every time the page is entered: fill the controls from
//                    the convertor; false skips the page
//   on_next/on_back  0 the neighbour, -1 stay (after exactly one box), or
//                    the id of the page to go to
//   on_kill_active   the page may be left
//   on_finish        the wizard may finish
//   on_help          Help and F1
//   on_cancel        the wizard may close (default: the question)
//   on_timer         a tick of the shell's progress timer
//   on_closing/busy  the window closes: stop any work; the window waits
//                    while busy() holds
//
// Once a page is entered the shell puts the keyboard focus into its first
// input control (first_input), as a Windows wizard does; a page without
// one leaves it on the default button.
//
// Controls are found by their dialog ids (object name "c<id>"), so page
// code reads like the design and tests find every control. Labels with
// "&" get the control they name as buddy. Qt's check boxes toggle
// themselves: a page reads their state and never toggles them again.
#pragma once

#include <QWidget>

#include <string>

class QCheckBox;
class QFont;
class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class wizard_shell;

class wizard_page : public QWidget {
    Q_OBJECT
public:
    enum class place { first, middle, last };

    wizard_page(int id, place where, std::string header_title, std::string header_subtitle, bool has_help);
    ~wizard_page() override;

    int id() const { return id_; }
    place where() const { return where_; }
    const std::string& header_title() const { return header_title_; }
    const std::string& header_subtitle() const { return header_subtitle_; }
    // A new subtitle, shown at once while the page is the current one.
    void set_header_subtitle(std::string subtitle);
    bool has_help() const { return has_help_; }

    // Called by the shell when the page becomes the current one: the
    // buttons of its place, the window's first initialisation, page_init.
    bool on_set_active();

    virtual bool page_init() { return true; }
    virtual bool on_kill_active() { return true; }
    virtual bool on_finish() { return true; }
    virtual void on_help() {}
    virtual int on_next() { return 0; }
    virtual int on_back() { return 0; }
    virtual bool on_cancel();
    virtual void on_timer() {}
    virtual void on_closing() {}
    virtual bool busy() const { return false; }

    // The control with this id, of the given type; null when there is none.
    template <class W = QWidget>
    W* control(int id) const
    {
        return findChild<W*>(control_name(id));
    }
    static QString control_name(int id);

    // The page's first input control in tab order: an edit, check box,
    // radio button, combo box or spin box that is enabled and shown (of a
    // group of radio buttons, the checked one). Null when the page has
    // none (welcome, progress).
    QWidget* first_input() const;

    // Enables or disables a control; an enabled one gets the focus.
    void enable_ctrl(int id, bool enable);
    // The state of a check box after the click that toggled it (true =
    // checked). A control that is no check box is an internal error.
    bool invert_chbox(int id);
    // The title font (bold, 10 points) on a control.
    void set_title_font(int id);

protected:
    wizard_shell& shell() const;

    // Builders: a widget named "c<id>"; a label whose "&" names `buddy`.
    template <class W>
    W* named(W* widget, int id)
    {
        widget->setObjectName(control_name(id));
        return widget;
    }
    QLabel* text_label(const std::string& text);
    QLabel* buddy_label(const std::string& text, QWidget* buddy);
    // The page's text column, beside the watermark or below the header.
    QVBoxLayout* text_column();
    // The white ground of the first and last page, beside the watermark.
    void white_ground();

private:
    int id_;
    place where_;
    std::string header_title_;
    std::string header_subtitle_;
    bool has_help_;
};
