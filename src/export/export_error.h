#pragma once
// A failed export, worded for the user: the window shows the message as it is.

#include "core/traced_error.h"

namespace corvanta {

class ExportError : public TracedError {
 public:
  using TracedError::TracedError;
};

}  // namespace corvanta
