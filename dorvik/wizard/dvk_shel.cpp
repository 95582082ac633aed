#include "dvk_shel.h"

#include "g_main.h"
#include "g_pages.h"

#include "tk_trace.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

using namespace dvk_wizard_ids;

const char kDvkExactText[] =
    "Preserve the original layout using MS Word boxes (frames). The resulting document is hard to edit.";
const char kDvkFlowingText[] =
    "Preserve text flow and make the resulting document easy to edit. In this mode MS Word document may differ "
    "from the original.";

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 5;
constexpr int kModeTextLines = 3;  // lines kept for the longer description
constexpr int kGroupMargin = 6;    // pixels inside the mode group
constexpr int kRadioSpacing = 2;   // pixels between the two radios
constexpr int kSwitchSpacing = 2;  // pixels between the files page's switches
constexpr int kWelcomeHelpTopic = 1012;

// The files page with the product's conversion switches below the names.
// Qt's check boxes toggle themselves: the page reads them on Next and Back.
class dvk_file_page : public sel_file_page {
public:
    dvk_file_page(const wizard_description& description, dorvik_convertor& convertor)
        : sel_file_page(description), convertor_(convertor)
    {
        auto* column = static_cast<QVBoxLayout*>(layout());
        auto* switches = new QVBoxLayout;
        switches->setSpacing(kSwitchSpacing);
        switches->addWidget(named(new QCheckBox("Convert PDF &graphics", this), kGraphics));
        switches->addWidget(named(new QCheckBox("&Do not insert line breaks", this), kNoLineBreaks));
        switches->addWidget(named(new QCheckBox("Convert &tables", this), kTables));
        // Above the stretch that closes the page.
        column->insertLayout(column->count() - 1, switches);
    }

    bool page_init() override
    {
        if (!sel_file_page::page_init())
            return false;
        control<QCheckBox>(kGraphics)->setChecked(convertor_.convert_graphics);
        control<QCheckBox>(kNoLineBreaks)->setChecked(convertor_.no_crlf_mode);
        control<QCheckBox>(kTables)->setChecked(convertor_.tables_mode);
        return true;
    }

    int on_next() override
    {
        store_switches();
        return sel_file_page::on_next();
    }

    int on_back() override
    {
        store_switches();
        return sel_file_page::on_back();
    }

private:
    void store_switches()
    {
        convertor_.convert_graphics = control<QCheckBox>(kGraphics)->isChecked();
        convertor_.no_crlf_mode = control<QCheckBox>(kNoLineBreaks)->isChecked();
        convertor_.tables_mode = control<QCheckBox>(kTables)->isChecked();
    }

    dorvik_convertor& convertor_;
};

// The tab order as the page shows it: the mode, then the page range below
// it. Set once the page is in the window, whose focus chain it joins in
// the order its controls were made (the range first).
void order_tabs(settings_page& page)
{
    QWidget* previous = page.control(kExact);
    for (int id : {kFlowing, kAll, kListed, kRange}) {
        QWidget* next = page.control(id);
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

const char* mode_text(int id)
{
    return id == kExact ? kDvkExactText : kDvkFlowingText;
}

// The description of the chosen arrangement.
void show_mode(settings_page& page, int id)
{
    tk_trace(1, "settings_page::on_radio(%d)", id);
    page.control<QLabel>(kModeText)->setText(QString::fromUtf8(mode_text(id)));
}

// " Conversion mode: " above the page range: the two radios, and beside
// them the chosen mode's description. Compact, as the page is of fixed
// size.
void add_mode_group(settings_page& page)
{
    auto* group = new QGroupBox(" Conversion mode: ", &page);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    auto* radios = new QVBoxLayout;
    radios->setSpacing(kRadioSpacing);
    auto* exact = new QRadioButton("&Exact", group);
    auto* flowing = new QRadioButton("&Flowing", group);
    exact->setObjectName(wizard_page::control_name(kExact));
    flowing->setObjectName(wizard_page::control_name(kFlowing));
    radios->addWidget(exact);
    radios->addWidget(flowing);
    radios->addStretch(1);
    row->addLayout(radios);
    auto* text = new QLabel(group);
    text->setObjectName(wizard_page::control_name(kModeText));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setMinimumHeight(text->fontMetrics().lineSpacing() * kModeTextLines);
    row->addWidget(text, 1);
    // Below the page's introduction, above the page range.
    auto* column = static_cast<QVBoxLayout*>(page.layout());
    column->insertWidget(1, group);

    QObject::connect(exact, &QRadioButton::clicked, &page, [&page] { show_mode(page, kExact); });
    QObject::connect(flowing, &QRadioButton::clicked, &page, [&page] { show_mode(page, kFlowing); });
}

} // namespace

dvk_wizard::dvk_wizard()
{
    describe();
}

void dvk_wizard::describe()
{
    wizard_description& d = description;
    describe_convertor(d, convertor_);
    d.title_format = "Dorvik %d.%d %s";
    d.shell_source = "dvk_shel";
    d.no_source_line = 316;
    d.open_on_exit_line = 579;
    d.version_major = kVersionMajor;
    d.version_minor = kVersionMinor;

    d.dest_label = "MS &Word document name:";
    d.dest_extension = "doc";
    d.dest_filter = "MS Word Documents (*.doc);;All Files (*)";
    d.proposal = dest_generation::second;

    d.range_ids = {kAll, kListed, kRange};
    d.settings.add = [](settings_page& page, QVBoxLayout*) { add_mode_group(page); };
    d.settings.load = [this](settings_page& page) {
        const int mode = convertor_.physLayout_mode ? kExact : kFlowing;
        page.control<QRadioButton>(mode)->setChecked(true);
        page.control<QLabel>(kModeText)->setText(QString::fromUtf8(mode_text(mode)));
        order_tabs(page);
    };
    d.settings.store = [this](settings_page& page) {
        // Exactly one arrangement, whatever the store held.
        const bool exact = page.control<QRadioButton>(kExact)->isChecked();
        convertor_.physLayout_mode = exact;
        convertor_.noframe_mode = !exact;
    };

    d.welcome_title = "Welcome to the Dorvik\nConversion Wizard\n";
    d.welcome_text = "This wizard helps you convert Adobe PDF document into\nMS Word format. Click 'Next' to continue.";
    d.welcome_help_topic = kWelcomeHelpTopic;
    d.progress_text = "converting your PDF document into MS Word format.";
    d.finish_text = "MS Word format successfully.";
    d.viewer_text = "with default MS Word viewer installed on your system.";
    d.add_pages = [this](wizard_window& window) { add_pages(window); };
}

void dvk_wizard::add_pages(wizard_window& window)
{
    const wizard_description& d = description;
    window.add_page(std::make_unique<welcome_page>(d));
    window.add_page(std::make_unique<dvk_file_page>(d, convertor_));
    window.add_page(std::make_unique<settings_page>(d));
    window.add_page(std::make_unique<progress_page>(d));
    window.add_page(std::make_unique<finish_page>(d));
}
