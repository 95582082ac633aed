// What the product wizards' suites share around their sessions: the time
// a run may take, a damaged settings store, the help topics opened, the
// product's agent run for the same settings, an environment variable and
// a file-size limit for the length of a test.
#pragma once

#include "gui_drive.h"
#include "scoped_environment.h"
#include "tk_conv.h"

#include <QMetaType>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <csignal>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gui_test {

// ---- The wizard ----------------------------------------------------------------

// Milliseconds a whole run of a product wizard may take.
inline constexpr int kRunTimeout = 60000;

// Overwrites every file under a settings folder with bytes no settings
// reader accepts.
void damage_store(const std::string& folder);

// The wizard opened these help topics, in this order, each a page found
// beside the program; false with a warning naming the first one that is
// not.
[[nodiscard]] bool opened_help_topics(product_session& s, const std::vector<std::string>& topics);

// ---- Agents --------------------------------------------------------------------

// The options every agent shares: --src=, --dest=, and --pages= and
// --pswd= when the range and the password are not empty.
std::vector<std::string> agent_options(const std::string& source, const std::string& destination,
                                       const std::string& range = {}, const std::string& password = {});

// Runs a product's agent with these options under its own settings folder
// (a fresh temporary one when config_folder is empty); its exit status, -1
// when it did not run to its end within two minutes.
int run_agent(const std::string& program, const std::vector<std::string>& options,
              const std::string& config_folder = {});

// ---- The process around a run ----------------------------------------------------

// An environment variable set while this lives.
using test_support::scoped_environment;

// The bytes a file may grow to in the runs that must fail after their
// last page.
inline constexpr rlim_t kFailingFileLimit = 20 * 1024;

// The process's file-size limit while this lives; SIGXFSZ is ignored, so a
// write past the limit fails with EFBIG instead of ending the process.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes = kFailingFileLimit);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool armed_ = false;   // the old limit and handler were saved
    bool active_ = false;  // the limit is set
};

// ---- Destination folders -------------------------------------------------------

// An entry of a folder as the take-back cases compare it: its bytes and
// its permission bits.
struct folder_entry {
    std::string bytes;
    unsigned mode = 0;
    bool operator==(const folder_entry&) const = default;
};
using folder_snapshot = std::map<std::string, folder_entry>;
folder_snapshot snapshot_folder(const std::string& folder);
// The names of a snapshot, for a readable failure.
QStringList snapshot_names(const folder_snapshot& snapshot);

// Three blank pages: two of 72 points a side, whose pictures take a few
// kB, then a letter-size one, whose picture is larger than
// kFailingFileLimit, so that a run under file_size_limit fails at it.
void write_three_page_document(const std::string& path);

// How a take-back case ends its run.
enum class run_end { cancel, failed_page, success };

// Three pages of 72 points a side whose pages tree loops back from the
// third: the picture products draw the first two and fail at the third
// ("Page 3 cannot be drawn: the document is damaged.").
void write_looping_document(const std::string& path);

// Something else writing into a destination folder while a run goes on:
// when page `at_page` starts (the convertor's before_page hook, on the
// worker) it writes a file of its own under each name, into a temporary
// name first and renamed over the name, so each is a new file, also where
// the run had put one in place.
class folder_intruder {
public:
    folder_intruder(std::string folder, std::vector<std::string> names);
    void arm(pdfr::convertor_pages& pages, int at_page);
    // Whether it wrote its files; written() is what it wrote, as it left
    // them (read once the run has ended).
    bool wrote() const { return wrote_.load(); }
    const folder_snapshot& written() const { return written_; }

private:
    void write();

    std::string folder_;
    std::vector<std::string> names_;
    std::atomic<bool> wrote_{false};
    folder_snapshot written_;
};

// Ends a take-back case's run as `end` says (Cancel once page 3 is under
// way, or the run failing at the damaged third page, pictured for review),
// then checks that the folder holds exactly what the intruder wrote: the
// run took back only what it had put there.
template <class Session>
void end_run_keeping_what_another_wrote(Session& s, run_end end, const folder_intruder& other,
                                        const std::string& folder)
{
    if (end == run_end::cancel) {
        QVERIFY(s.cancel_mid_run(3, kRunTimeout));
        QCOMPARE(s.product().convertor.outcome(), pdfr::run_outcome::stopped);
    } else {
        QVERIFY(s.wait_for_end(kRunTimeout));
        s.snap("105-failed");
        QCOMPARE(s.product().convertor.outcome(), pdfr::run_outcome::failed);
        QCOMPARE(s.fake().texts(gui_box::error),
                 std::vector<std::string>{"Page 3 cannot be drawn: the document is damaged."});
    }
    QVERIFY(other.wrote());
    const folder_snapshot after = snapshot_folder(folder);
    QCOMPARE(snapshot_names(after), snapshot_names(other.written()));
    QVERIFY(after == other.written());
}

} // namespace gui_test

Q_DECLARE_METATYPE(gui_test::run_end)
