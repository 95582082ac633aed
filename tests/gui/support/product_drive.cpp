#include "product_drive.h"

#include "g_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <utility>

namespace gui_test {

namespace {

constexpr int kAgentTimeout = 120000;  // milliseconds an agent may run

} // namespace

// ---- Files ---------------------------------------------------------------------

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

QStringList folder_entries(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// ---- Agents --------------------------------------------------------------------

int run_agent(const std::string& program, const std::vector<std::string>& options, const std::string& config_folder)
{
    QTemporaryDir own_config;
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config_folder.empty() ? own_config.path()
                                                                : QString::fromStdString(config_folder));
    agent.setProcessEnvironment(environment);
    QStringList arguments;
    for (const std::string& option : options)
        arguments << QString::fromStdString(option);
    agent.start(QString::fromStdString(program), arguments);
    if (!agent.waitForFinished(kAgentTimeout) || agent.exitStatus() != QProcess::NormalExit) {
        qWarning("%s did not run to its end", program.c_str());
        return -1;
    }
    if (agent.exitCode() != 0)
        qWarning("%s: %s", program.c_str(), agent.readAllStandardOutput().constData());
    return agent.exitCode();
}

// ---- The process around a run ----------------------------------------------------

scoped_environment::scoped_environment(const char* name, const std::string& value)
    : name_(name), old_(qgetenv(name))
{
    qputenv(name, QByteArray::fromStdString(value));
}

scoped_environment::~scoped_environment()
{
    if (old_.isNull())
        qunsetenv(name_);
    else
        qputenv(name_, old_);
}

file_size_limit::file_size_limit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) {
        qWarning("getrlimit(RLIMIT_FSIZE) failed");
        return;
    }
    armed_ = true;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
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

} // namespace gui_test
