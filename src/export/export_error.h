#pragma once
// A failed export, worded for the user: the window shows the message as it is.

#include <stdexcept>

namespace corvanta {

class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvanta
