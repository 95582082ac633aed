// The welcome (103), settings (107) and completion (106) pages.
#include "g_pages.h"

#include "g_wiz_sh.h"

#include "tk_conv.h"
#include "tk_excep.h"
#include "tk_trace.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using pdfr::convertor_pages;

namespace {

// Completion page controls.
constexpr int kFinishTitle = 1313;
constexpr int kOpenOnExit = 1225;
// Welcome page title.
constexpr int kWelcomeTitle = 1337;

// Help topic of the settings page.
constexpr int kSettingsHelpTopic = 1016;

// Pixels between the rows of a one-row page range (its choices and hint).
constexpr int kOneRowSpacing = 2;
// Pixels between the groups of the settings page: its controls fit the
// page area at the platform's font.
constexpr int kSettingsSpacing = 4;

} // namespace

// ---- Welcome ----------------------------------------------------------------

welcome_page::welcome_page(const wizard_description& description)
    : wizard_page(kId, place::first, {}, {}, true), description_(description)
{
    // The title label is named with its id so that page_init can find it again for set_title_font.
    white_ground();
    QVBoxLayout* column = text_column();
    QLabel* title = named(text_label(description.welcome_title), kWelcomeTitle);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(text_label(description.welcome_text));
    column->addStretch(1);
}

bool welcome_page::page_init()
{
    set_title_font(kWelcomeTitle);
    return true;
}

void welcome_page::on_help()
{
    // A topic of 0 means the product gave none, and Help then does nothing.
    if (description_.welcome_help_topic != 0)
        shell().display_help(description_.welcome_help_topic);
}

// ---- Page range -------------------------------------------------------------

page_range_box::page_range_box(wizard_page& page, const page_range_ids& ids, bool one_row)
    : page_(page), ids_(ids), group_(new QGroupBox(" Page range to convert: ", &page))
{
    auto* grid = new QGridLayout(group_);
    auto* all = new QRadioButton("&All", group_);
    auto* listed = new QRadioButton("&Pages:", group_);
    auto* edit = new QLineEdit(group_);
    // The controls are named with the product's ids; load, store and on_radio find them through
    // the page's control lookup, not through pointers.
    all->setObjectName(wizard_page::control_name(ids.all));
    listed->setObjectName(wizard_page::control_name(ids.pages));
    edit->setObjectName(wizard_page::control_name(ids.edit));
    auto* hint = new QLabel("Enter page numbers and/or pages ranges separated by commas.\n"
                            "For example: 1,3,5-10",
                            group_);
    hint->setObjectName(QStringLiteral("range_hint"));
    // A larger font breaks the first line rather than cutting it.
    hint->setWordWrap(true);
    // One-row layout: All, Pages and a stretching edit side by side, with the hint spanning all
    // three columns below. Otherwise All sits above Pages, and the edit and hint share the
    // stretching second column.
    if (one_row) {
        grid->setVerticalSpacing(kOneRowSpacing);
        grid->addWidget(all, 0, 0);
        grid->addWidget(listed, 0, 1);
        grid->addWidget(edit, 0, 2);
        grid->addWidget(hint, 1, 0, 1, 3);
        grid->setColumnStretch(2, 1);
    } else {
        grid->addWidget(all, 0, 0);
        grid->addWidget(listed, 1, 0);
        grid->addWidget(edit, 1, 1);
        grid->addWidget(hint, 2, 1);
        grid->setColumnStretch(1, 1);
    }
    QObject::connect(all, &QRadioButton::clicked, &page,
                     [this, id = ids.all] { wizard_shell::get().guarded([this, id] { on_radio(id); }); });
    QObject::connect(listed, &QRadioButton::clicked, &page,
                     [this, id = ids.pages] { wizard_shell::get().guarded([this, id] { on_radio(id); }); });
}

void page_range_box::load(const std::string& text)
{
    const bool listed = !text.empty();
    // An empty text selects All; any other text, such as "1,3,5-10", selects Pages and fills the
    // edit. The edit is enabled only in the second case.
    page_.control<QRadioButton>(listed ? ids_.pages : ids_.all)->setChecked(true);
    if (listed)
        page_.control<QLineEdit>(ids_.edit)->setText(QString::fromStdString(text));
    page_.enable_ctrl(ids_.edit, listed);
}

void page_range_box::store(convertor_pages& pages) const
{
    // If neither button is checked, the page list is left as it was.
    if (page_.control<QRadioButton>(ids_.all)->isChecked())
        pages.set_page_range({});
    else if (page_.control<QRadioButton>(ids_.pages)->isChecked())
        pages.set_page_range(page_.control<QLineEdit>(ids_.edit)->text().toStdString());
}

void page_range_box::on_radio(int id)
{
    tk_trace(1, "settings_page::on_radio(%d)", id);
    page_.enable_ctrl(ids_.edit, id == ids_.pages);
}

// ---- Settings -------------------------------------------------------------

settings_page::settings_page(const wizard_description& description)
    : wizard_page(kId, place::middle, "Step 2 of 3", "Conversion settings", true), description_(description),
      range_(*this, description.range_ids, false)
{
    QVBoxLayout* column = text_column();
    column->setSpacing(kSettingsSpacing);
    column->addWidget(text_label("On this page you can specify the conversion settings."));

    column->addWidget(range_.group());

    auto* extras = new QVBoxLayout;
    column->addLayout(extras);
    if (description.settings.add)
        description.settings.add(*this, extras);
    column->addStretch(1);
}

bool settings_page::page_init()
{
    tk_trace(2, "settings_page::page_init");
    if (description_.settings.load)
        description_.settings.load(*this);
    // The range is read from the convertor each time the page is entered, after the product's own
    // load.
    range_.load(description_.convertor->pages().text());
    return true;
}

void settings_page::store_settings()
{
    if (description_.settings.store)
        description_.settings.store(*this);
    // The product's store runs before the range, so with a bad range the product's values are
    // already written when the exception is thrown.
    range_.store(description_.convertor->pages());
}

int settings_page::on_next()
{
    // A tk_exception from storing is shown here and reported as -1; success returns 0. on_back
    // takes the same path.
    try {
        store_settings();
    } catch (const tk_exception& e) {
        wizard_shell::error(e.message());
        return -1;
    }
    return 0;
}

void settings_page::on_help()
{
    shell().display_help(kSettingsHelpTopic);
}

void settings_page::on_checkbox(int id)
{
    tk_trace(1, "settings_page::on_checkbox(%d)", id);
    invert_chbox(id);
}

QCheckBox* settings_page::add_check_box(QVBoxLayout* area, int id, const std::string& text)
{
    // The box is named with the product's id, which checked and set_checked look up.
    auto* box = named(new QCheckBox(QString::fromStdString(text), this), id);
    area->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this, id] { shell().guarded([this, id] { on_checkbox(id); }); });
    return box;
}

bool settings_page::checked(int id) const
{
    const auto* box = control<QCheckBox>(id);
    // An id with no check box of that name fails this check.
    TK_CHECK(box != nullptr);
    return box->isChecked();
}

void settings_page::set_checked(int id, bool on)
{
    auto* box = control<QCheckBox>(id);
    TK_CHECK(box != nullptr);
    box->setChecked(on);
}

// ---- Completion -----------------------------------------------------------

finish_page::finish_page(const wizard_description& description)
    : wizard_page(description.completion_page_id, place::last, {}, {}, false), description_(description)
{
    white_ground();
    QVBoxLayout* column = text_column();
    column->addWidget(named(text_label("Conversion is Completed"), kFinishTitle));
    column->addSpacing(12);
    column->addWidget(text_label("Wizard has converted your PDF document into\n" + description.finish_text));
    column->addSpacing(12);
    column->addWidget(text_label("Click 'Finish' to exit the wizard."));
    column->addStretch(1);
    column->addWidget(
        text_label("Select the checkbox below to open the resulting file\n" + description.viewer_text));
    column->addWidget(named(new QCheckBox("&Open on exit", this), kOpenOnExit));
    column->addSpacing(12);
}

bool finish_page::page_init()
{
    const bool open = description_.convertor->open_on_exit;
    auto* box = control<QCheckBox>(kOpenOnExit);
    box->setChecked(open);
    // If the box does not end up in the convertor's state, a mail assertion is thrown with the
    // product's source name and line.
    if (box->isChecked() != open)
        throw tk_mail_assertion(description_.shell_source, description_.open_on_exit_line);
    set_title_font(kFinishTitle);
    // Help is disabled on the completion page.
    shell().enable_button(wizard_shell::kHelp, false);
    return true;
}

bool finish_page::on_finish()
{
    const bool open = control<QCheckBox>(kOpenOnExit)->isChecked();
    // The box's state is written back to the convertor whether it is on or off.
    description_.convertor->open_on_exit = open;
    if (open) {
        // When the product gives open_target, its result is opened; otherwise the convertor's
        // destination is opened.
        const std::string target =
            description_.open_target ? description_.open_target() : description_.convertor->destination;
        gui_services::get().open_with(target);
    }
    return true;
}
