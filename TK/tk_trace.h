// Tracing: one function with a level, writing through the process's logger.
//
// Levels by convention: 1 details, 2 entry into an operation or a
// constructor, 3 conversion start and end, the paths and the errors.
// A trace writes only when a logger exists, is enabled and the level
// reaches its threshold. Text that comes from outside (paths, messages)
// is always passed as a "%s" argument, never as the format.
#pragma once

#include "tk_singl.h"

#include <string>

void tk_trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

class tk_logger : public singleton<tk_logger> {
public:
    // file_name null: the executable's path with the extension ".log".
    tk_logger(const char* file_name, bool enabled, int threshold, bool time_stamps);
    ~tk_logger() override;

    void truncate_once();

    const std::string& file_name() const { return file_name_; }
    int threshold() const { return threshold_; }
    void set_threshold(int threshold) { threshold_ = threshold; }
    bool line_end() const { return line_end_ != 0; }
    void set_line_end(bool on) { line_end_ = on ? 1 : 0; }
    bool enabled() const { return enabled_ != 0; }
    void set_enabled(bool on) { enabled_ = on ? 1 : 0; }
    bool time_stamps() const { return time_stamp_ != 0; }

private:
    std::string file_name_;
    int threshold_;
    unsigned char line_end_ = 1;
    unsigned char enabled_;
    unsigned char truncated_ = 0;
    unsigned char time_stamp_;
};

std::string tk_get_default_log_name();
