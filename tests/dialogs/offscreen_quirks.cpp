// The offscreen platform warns about things a desktop session handles silently: a missing
// XDG_RUNTIME_DIR (unset for root shells and CI runners) and size hints of shown windows, which
// it cannot propagate. Neither is a fault of the code under test, so these two are kept from
// failing the tests; every other Qt warning still does.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <string>

namespace {

QtMessageHandler previous_handler = nullptr;

void drop_platform_noise(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (msg == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  if (previous_handler != nullptr) previous_handler(type, context, msg);
}

class QuietOffscreenPlatform : public ::testing::Environment {
 public:
  void SetUp() override { previous_handler = qInstallMessageHandler(drop_platform_noise); }
};

// Runs before main(), so the runtime folder exists before the QApplication is made.
const bool kInstalled = [] {
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const std::string dir = "/tmp/corvanta-test-runtime-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    chmod(dir.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
  }
  ::testing::AddGlobalTestEnvironment(new QuietOffscreenPlatform);
  return true;
}();

}  // namespace
