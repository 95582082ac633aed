#include "qln_shel.h"

#include "g_pages.h"

#include "tk_excep.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;

struct tag_edit {
    xml_tag tag;
    const char* label;
};

// The edits in the order of their ids (from kFirstTagEdit) and of storing.
constexpr std::array<tag_edit, 6> kTagEdits{{
    {xml_tag::cell, "&Cell:"},
    {xml_tag::column, "C&olumn:"},
    {xml_tag::line, "&Line:"},
    {xml_tag::page, "Pa&ge:"},
    {xml_tag::par, "Paragrap&h:"},
    {xml_tag::row, "&Row:"},
}};

QLineEdit* tag_edit_of(const settings_page& page, std::size_t index)
{
    auto* edit = page.control<QLineEdit>(quilan_wizard::kFirstTagEdit + static_cast<int>(index));
    TK_CHECK(edit != nullptr);
    return edit;
}

void add_tag_edits(settings_page& page, QVBoxLayout* area)
{
    auto* group = new QGroupBox(" Customize XML tags: ", &page);
    auto* grid = new QGridLayout(group);
    // Compact: the page range above keeps its room on the page.
    grid->setContentsMargins(8, 2, 8, 4);
    grid->setVerticalSpacing(3);
    for (std::size_t i = 0; i < kTagEdits.size(); ++i) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(wizard_page::control_name(quilan_wizard::kFirstTagEdit + static_cast<int>(i)));
        auto* label = new QLabel(QString::fromUtf8(kTagEdits[i].label), group);
        label->setBuddy(edit);
        // Two rows of three: cell, column, line above.
        const int row = static_cast<int>(i / 3);
        const int column = static_cast<int>(i % 3) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
    }
    for (int column = 1; column < 6; column += 2)
        grid->setColumnStretch(column, 1);
    area->addWidget(group);
}

} // namespace

quilan_wizard::quilan_wizard(const std::string& help_folder)
{
    describe_convertor(description, convertor);
    description.title_format = "Quilan %d.%d %s";
    description.shell_source = "qln_shel";
    description.open_on_exit_line = 441;
    description.version_major = kVersionMajor;
    description.version_minor = kVersionMinor;

    description.dest_label = "&XML document name:";
    description.dest_extension = "xml";
    description.dest_filter = "XML Documents (*.xml);;All Files (*)";

    description.settings.add = add_tag_edits;
    description.settings.load = [this](settings_page& page) {
        for (std::size_t i = 0; i < kTagEdits.size(); ++i)
            tag_edit_of(page, i)->setText(QString::fromStdString(convertor.tags().name(kTagEdits[i].tag)));
    };
    description.settings.store = [this](settings_page& page) {
        // The page range first, so a bad range is the message shown (the
        // page stores it again after this).
        const page_range_ids& ids = description.range_ids;
        if (page.control<QRadioButton>(ids.pages)->isChecked())
            description.convertor->set_page_range(page.control<QLineEdit>(ids.edit)->text().toStdString());
        // Every name is checked before any is taken: a refused page
        // changes none of them.
        std::array<std::string, kTagEdits.size()> names;
        for (std::size_t i = 0; i < kTagEdits.size(); ++i) {
            names[i] = tag_edit_of(page, i)->text().toStdString();
            if (!xml_tags::is_valid_name(names[i]))
                throw tk_exception(kInvalidXmlTag, tk_level::error);
        }
        for (std::size_t i = 0; i < kTagEdits.size(); ++i)
            convertor.tags().set(kTagEdits[i].tag, names[i]);
    };

    description.welcome_title = "Welcome to the Quilan\nConversion Wizard\n";
    description.welcome_text =
        "This wizard helps you convert Adobe PDF document into\nXML format. Click 'Next' to continue.";
    description.progress_text = "converting your PDF document into XML format.";
    description.finish_text = "XML format successfully.";
    description.viewer_text = "with default XML viewer installed on your system.";
    description.help_folder = help_folder;
}
