/*
 * Writes lines to standard output or standard error through one helper that adds the newline and
 * flushes. The exception reports send their failure line first and a stack second, both to
 * standard error, so the two stay together in a log.
 */
#include "core/console.h"

#include <cstdio>
#include <string>
#include <typeinfo>

#include <cxxabi.h>

#include "core/stack_trace.h"
#include "core/traced_error.h"

namespace corvanta {
namespace {

void write_flushed(std::FILE* stream, std::string_view text) {
  // The length is passed explicitly because a string_view need not end in a null character.
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

std::string demangled_type_name(const std::exception& error) {
  // std::exception is polymorphic, so typeid on the reference names the type of the object itself,
  // not the base.
  const char* mangled = typeid(error).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && readable != nullptr) ? readable : mangled;
  // The demangler's buffer comes from malloc and is freed once name holds a copy; after a failed
  // demangling the pointer is null, which free accepts.
  std::free(readable);
  return name;
}

}  // namespace

void print_line(std::string_view line) { write_flushed(stdout, line); }
void print_error(std::string_view text) { write_flushed(stderr, text); }

void print_check(std::string_view text) {
  print_line(std::string("--- [CHECK] ").append(text).append(" ---"));
}
void print_warn(std::string_view text) {
  print_line(std::string("--- [WARN] ").append(text).append(" ---"));
}
void print_error_line(std::string_view text) {
  print_line(std::string("--- [ERROR] ").append(text).append(" ---"));
}

void report_exception(std::string_view where, const std::exception& error) {
  std::string text = "Failure in ";
  text.append(where).append(": ").append(demangled_type_name(error)).append(": ");
  text.append(error.what());
  print_error(text);
  if (const auto* traced = dynamic_cast<const TracedError*>(&error)) {
    print_error("Stack trace (where it was raised):");
    traced->raised_at().print();
  } else {
    // A failure from a library carries no stack; the catching handler's is the next best.
    print_error("Stack trace (where it was caught):");
    StackTrace::here().print();
  }
}

void report_unknown_exception(std::string_view where) {
  print_error(std::string("Failure in ").append(where).append(": unknown failure"));
  print_error("Stack trace (where it was caught):");
  StackTrace::here().print();
}

}  // namespace corvanta
