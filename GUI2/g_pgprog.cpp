// The progress page (105): runs the conversion on a worker thread.
//
// Entering the page disables Back, Next and Finish (Cancel stays), resets
// the counters and the run's outcome, starts the worker on the product
// convertor and the shell's 200 ms timer, both from the GUI thread. Each
// tick shows the counters ("Processing page 3 of 12", the bar in percent).
// Once the worker has ended (never before: the workbook, the XML end tag,
// the text file are written after the last page is counted):
//   - the run succeeded: the completion page;
//   - otherwise the page no longer says that the conversion is in
//     progress (the header says it did not complete, the line asking to
//     wait goes), the run's message stays on the page and Back leads to
//     the earlier pages for a new run.
// When the window closes the worker is asked to stop at its next safe
// point; the window waits for its end (busy) without blocking the GUI.
#include "g_pages.h"

#include "g_wiz_sh.h"

#include "tk_conv.h"
#include "tk_trace.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using pdfr::convertor_pages;
using pdfr::run_outcome;

namespace {

constexpr int kBar = 1321;
constexpr int kCounterText = 1323;

const char kNotCompleted[] = "The conversion did not complete.";
const char kTryAgain[] = "Click 'Back' to change the settings and convert again.";

} // namespace

progress_page::progress_page(const wizard_description& description)
    : wizard_page(kId, place::middle, description.progress_step, kRunningSubtitle, true),
      description_(description), thread_(*description.convertor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 12);
    column->addWidget(named(text_label("Document converting is in progress. Please wait until the wizard completes\n" +
                                       description.progress_text),
                            kRunningText));
    column->addSpacing(16);
    auto* bar = named(new QProgressBar(this), kBar);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto* counters = named(new QLabel(this), kCounterText);
    counters->setAlignment(Qt::AlignHCenter);
    column->addWidget(counters);
    column->addSpacing(12);
    QLabel* failure = named(text_label({}), kFailureText);
    failure->setVisible(false);
    column->addWidget(failure);
    column->addStretch(1);
}

progress_page::~progress_page()
{
    // A worker waiting on a box would wait for a window that is going.
    if (thread_.is_running() && wizard_shell::exists())
        wizard_shell::get().port().close();
    thread_.stop();
}

bool progress_page::page_init()
{
    tk_trace(2, "progress_page::page_init");
    shell().set_buttons(0);
    set_header_subtitle(kRunningSubtitle);
    control<QLabel>(kRunningText)->setVisible(true);
    control<QProgressBar>(kBar)->setValue(0);
    control<QLabel>(kFailureText)->setVisible(false);
    convertor_pages& pages = description_.convertor->pages();
    pages.pages_done.store(0);
    pages.pages_to_convert.store(0);
    description_.convertor->set_outcome(run_outcome::none);
    shell().clear_last_report();
    show_counters();
    thread_.start();
    shell().set_timer(wizard_shell::kProgressPeriod);
    return true;
}

void progress_page::show_counters()
{
    const convertor_pages& pages = description_.convertor->pages();
    const double progress = pages.get_progress();
    control<QProgressBar>(kBar)->setValue(static_cast<int>(progress));
    control<QLabel>(kCounterText)
        ->setText(QStringLiteral("Processing page %1 of %2")
                      .arg(static_cast<qulonglong>(pages.pages_done.load()))
                      .arg(static_cast<qulonglong>(pages.pages_to_convert.load())));
}

void progress_page::on_timer()
{
    if (thread_.is_running())
        show_counters();
    else
        run_ended();  // shows the final counters
}

void progress_page::run_ended()
{
    shell().kill_timer();
    thread_.stop();
    show_counters();
    const run_outcome outcome = description_.convertor->outcome();
    tk_trace(2, "progress_page: the run ended (%d)", static_cast<int>(outcome));
    if (outcome == run_outcome::succeeded) {
        shell().show_page(description_.completion_page_id);
        return;
    }
    std::string text = kNotCompleted;
    const std::string told = shell().last_report();
    if (!told.empty())
        text += "\n" + told;
    text += "\n";
    text += kTryAgain;
    set_header_subtitle(kFailedSubtitle);
    control<QLabel>(kRunningText)->setVisible(false);
    QLabel* failure = control<QLabel>(kFailureText);
    failure->setText(QString::fromStdString(text));
    failure->setVisible(true);
    shell().set_buttons(wizard_shell::kButtonBack);
}

void progress_page::on_help()
{
    shell().display_help();
}

void progress_page::on_closing()
{
    thread_.request_stop();
}

bool progress_page::busy() const
{
    return thread_.is_running();
}
