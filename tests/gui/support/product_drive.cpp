/*
 * Helpers that the product wizard tests share. They damage a settings store, check which help
 * pages opened, run a product's agent as a child process under its own config folder, cap the file
 * size the test process may write, record a folder's entries, and write small PDF sources.
 * folder_intruder is armed on a convertor's before_page hook. When the chosen page starts, it
 * writes its files from the worker thread, and the test reads them back through written() once the
 * run has ended.
 */
#include "product_drive.h"

#include "g_pages.h"
#include "pdf_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <utility>

namespace gui_test {

namespace {

constexpr int kAgentTimeout = 120000;  // milliseconds an agent may run

} // namespace

void damage_store(const std::string& folder)
{
    // Walks the whole tree, subfolders included, so no settings file escapes the damage.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Passing the length keeps the bytes after the embedded zero byte, which a plain C string
        // would cut off.
        if (entry.is_regular_file())
            write_bytes(entry.path().string(), std::string("\xff\x00garbage\n[[[", 13));
    }
}

bool opened_help_topics(product_session& s, const std::vector<std::string>& topics)
{
    const std::vector<std::string>& pages = s.fake().help_pages;
    // A count mismatch fails at once, so the loop below never indexes past either vector.
    if (pages.size() != topics.size()) {
        qWarning("%zu help pages opened, %zu expected", pages.size(), topics.size());
        return false;
    }
    for (std::size_t i = 0; i < topics.size(); ++i) {
        // Order counts: page i must match topic i. For topic "topic_1012.html" the page path must
        // end in "_help/topic_1012.html" and that file must exist on disk.
        if (!pages[i].ends_with("_help/" + topics[i]) || !std::filesystem::exists(pages[i])) {
            qWarning("help page %zu is %s, not %s beside the program", i + 1, pages[i].c_str(), topics[i].c_str());
            return false;
        }
    }
    return true;
}

// ---- Agents --------------------------------------------------------------------

std::vector<std::string> agent_options(const std::string& source, const std::string& destination,
                                       const std::string& range, const std::string& password)
{
    std::vector<std::string> options{"--src=" + source, "--dest=" + destination};
    if (!range.empty())
        options.push_back("--pages=" + range);
    if (!password.empty())
        options.push_back("--pswd=" + password);
    return options;
}

int run_agent(const std::string& program, const std::vector<std::string>& options, const std::string& config_folder)
{
    // Lives until return, so the agent's fresh settings folder exists for the whole run and is
    // removed afterwards.
    QTemporaryDir own_config;
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points XDG_CONFIG_HOME at the chosen folder, so the agent neither reads nor changes the
    // user's own settings.
    environment.insert("XDG_CONFIG_HOME", config_folder.empty() ? own_config.path()
                                                                : QString::fromStdString(config_folder));
    agent.setProcessEnvironment(environment);
    QStringList arguments;
    for (const std::string& option : options)
        arguments << QString::fromStdString(option);
    agent.start(QString::fromStdString(program), arguments);
    // A timeout or a crash returns -1, which no normal exit code reaches here, so a test comparing
    // with 0 fails either way.
    if (!agent.waitForFinished(kAgentTimeout) || agent.exitStatus() != QProcess::NormalExit) {
        qWarning("%s did not run to its end", program.c_str());
        return -1;
    }
    if (agent.exitCode() != 0)
        qWarning("%s: %s", program.c_str(), agent.readAllStandardOutput().constData());
    return agent.exitCode();
}

// ---- The process around a run ----------------------------------------------------

file_size_limit::file_size_limit(rlim_t bytes)
{
    // If the current limit cannot be read, nothing is changed and the destructor does nothing.
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) {
        qWarning("getrlimit(RLIMIT_FSIZE) failed");
        return;
    }
    // Set before the changes below, so the destructor restores the old limit and handler even when
    // setrlimit fails.
    armed_ = true;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered; the hard limit stays, so restoring it later is allowed.
    limit.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!active_)
        qWarning("setrlimit(RLIMIT_FSIZE) failed");
}

file_size_limit::~file_size_limit()
{
    if (!armed_)
        return;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
}

folder_snapshot snapshot_folder(const std::string& folder)
{
    folder_snapshot found;
    std::error_code failed;
    // The error_code overloads turn a missing or unreadable folder into an empty or partial
    // snapshot instead of an exception. Only the top level is listed.
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        struct stat info {};
        // lstat reports a symbolic link's own mode rather than its target's.
        if (::lstat(it->path().c_str(), &info) != 0)
            continue;
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        found[it->path().filename().string()] = {read_bytes(it->path().string()), info.st_mode & 07777u};
    }
    return found;
}

QStringList snapshot_names(const folder_snapshot& snapshot)
{
    QStringList names;
    for (const auto& [name, entry] : snapshot)
        names << QString::fromStdString(name);
    return names;
}

void write_three_page_document(const std::string& path)
{
    constexpr double kSmallSide = 72;    // points
    constexpr double kLetterWidth = 612;  // points
    constexpr double kLetterHeight = 792; // points
    pdf_fixture::document blank;
    blank.add_page(kSmallSide, kSmallSide);
    blank.add_page(kSmallSide, kSmallSide);
    // The letter page comes last, so a limited run writes pages 1 and 2 before failing at 3.
    blank.add_page(kLetterWidth, kLetterHeight);
    blank.save(path);
}

void write_looping_document(const std::string& path)
{
    constexpr double kSmallSide = 72;  // points
    pdf_fixture::document three;
    for (int page = 0; page < 3; ++page)
        three.add_page(kSmallSide, kSmallSide);
    // Builds a valid three-page file first, then damages its bytes.
    pdf_fixture::write_file(path, pdf_fixture::damage::looping_page_tree(three.bytes()));
}

folder_intruder::folder_intruder(std::string folder, std::vector<std::string> names)
    : folder_(std::move(folder)), names_(std::move(names))
{
}

void folder_intruder::arm(pdfr::convertor_pages& pages, int at_page)
{
    // This replaces any earlier before_page hook. The lambda holds this, so the intruder must
    // outlive the run. The wrote_ check makes it write only once even if the hook runs again for
    // at_page.
    pages.before_page = [this, at_page](int page) {
        if (page == at_page && !wrote_.load())
            write();
    };
}

void folder_intruder::write()
{
    for (const std::string& name : names_) {
        const std::string path = folder_ + "/" + name;
        write_bytes(path + ".other~", "written by another program as " + name);
        std::error_code failed;
        // The rename puts a new file in place of whatever the run had written under that name.
        std::filesystem::rename(path + ".other~", path, failed);
        struct stat info {};
        if (failed || ::lstat(path.c_str(), &info) != 0)
            continue;  // missing from written(): the test's comparison fails
        written_[name] = {read_bytes(path), info.st_mode & 07777u};
    }
    // Stored only after written_ is filled.
    wrote_.store(true);
}

} // namespace gui_test
