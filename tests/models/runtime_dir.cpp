// The offscreen platform warns when XDG_RUNTIME_DIR is unset (root shells, CI runners), and the
// test main fails on every warning; give it a private runtime folder before the app starts.

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <string>

namespace {

const bool kRuntimeDirReady = [] {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return true;
  const std::string dir = "/tmp/corvanta-models-test-runtime-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
  return true;
}();

}  // namespace
