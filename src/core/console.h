#pragma once
// Console output: check, warning and timing lines on standard output, diagnostics on standard
// error. Every line is flushed at once, so a log read while the window runs is complete.

#include <exception>
#include <string_view>

namespace corvanta {

void print_line(std::string_view line);
void print_error(std::string_view text);

// "--- [CHECK] <text> ---" and its WARN and ERROR siblings.
void print_check(std::string_view text);
void print_warn(std::string_view text);
void print_error_line(std::string_view text);

// Type, message and, where one was captured, the stack trace of a failure, to standard error.
void report_exception(std::string_view where, const std::exception& error);
void report_unknown_exception(std::string_view where);

}  // namespace corvanta
