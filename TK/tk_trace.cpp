/*
 * Writes trace lines through the tk_logger singleton: the logger keeps the file name, threshold
 * and flags, and tk_trace appends one formatted line per call. An enabled logger empties its file
 * once, either when it is built or, when it is enabled later, at the first trace, so each run
 * starts a fresh log.
 */
#include "tk_trace.h"

#include "tk_fname.h"
#include "tk_utils.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {
void empty_file(const std::string& name)
{
    if (FILE* f = std::fopen(name.c_str(), "wb"))
        std::fclose(f);
}
} // namespace

tk_logger::tk_logger(const char* file_name, bool enabled, int threshold, bool time_stamps)
    : file_name_(file_name != nullptr ? std::string(file_name) : tk_get_default_log_name()),
      threshold_(threshold),
      enabled_(enabled ? 1 : 0),
      time_stamp_(time_stamps ? 1 : 0)
{
    if (enabled_ != 0) {
        empty_file(file_name_);
        truncated_ = 1;
    }
}

tk_logger::~tk_logger() = default;

void tk_logger::truncate_once()
{
    // truncated_ stops a logger that is disabled and enabled again from emptying its log a second
    // time.
    if (enabled_ == 0 || truncated_ != 0)
        return;
    empty_file(file_name_);
    truncated_ = 1;
}

std::string tk_get_default_log_name()
{
    tk_fname name(tk_get_module_file_name());
    name.set_ext(".log");
    return name.get_path();
}

void tk_trace(int level, const char* format, ...)
{
    if (!tk_logger::exists())
        return;
    tk_logger& logger = tk_logger::get();
    if (!logger.enabled())
        return;
    // Truncation comes before the level test, so even a trace below the threshold starts the fresh
    // log.
    logger.truncate_once();
    if (level < logger.threshold())
        return;

    // Each line opens and closes the file, so what was traced before a
    // crash is on disk.
    FILE* f = std::fopen(logger.file_name().c_str(), "ab");
    if (f == nullptr)
        return;
    if (logger.time_stamps()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r fills a local tm, so traces from worker threads do not share one static
        // result.
        localtime_r(&now, &local);
        std::fprintf(f, "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    // line_end adds a CR LF pair after the text; when it is off, the format itself must end the
    // line.
    if (logger.line_end())
        std::fputs("\r\n", f);
    std::fclose(f);
}
