// GoogleTest main for tests that need Qt: a QApplication on the offscreen platform, and every Qt
// warning or critical message turned into a test failure.

#include <QApplication>
#include <QByteArray>
#include <QFont>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The offscreen platform cannot raise windows, grab the keyboard or propagate size hints, and
// says so ("This plugin does not support ..."); a desktop session never sees these notes, so they
// are no fault of the code under test.
bool is_platform_noise(const QString& msg) {
  return msg.startsWith(QLatin1String("This plugin does not support"));
}

// Root shells and CI runners have no XDG_RUNTIME_DIR, which Qt warns about at start-up.
void ensure_runtime_dir() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const std::string dir = "/tmp/corvanta-test-runtime-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  chmod(dir.c_str(), 0700);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
}

void fail_on_qt_warning(QtMsgType type, const QMessageLogContext& /*context*/, const QString& msg) {
  if (is_platform_noise(msg)) return;
  const std::string text = msg.toStdString();
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
      return;
    case QtWarningMsg:
    case QtCriticalMsg:
      ADD_FAILURE() << "Qt warning: " << text;
      return;
    case QtFatalMsg:
      std::fprintf(stderr, "Qt fatal: %s\n", text.c_str());
      std::abort();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ensure_runtime_dir();
  testing::InitGoogleTest(&argc, argv);
  qInstallMessageHandler(fail_on_qt_warning);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
