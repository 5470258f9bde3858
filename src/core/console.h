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

// "Failure in <where>: <type>: <message>" on standard error, then the stack trace: where the
// failure was raised for the program's own failures (TracedError), else where it was caught.
void report_exception(std::string_view where, const std::exception& error);
void report_unknown_exception(std::string_view where);

}  // namespace corvanta
