// GoogleTest main for tests that need Qt: a QApplication on the offscreen platform, and every Qt
// warning or critical message turned into a test failure.

#include <QApplication>
#include <QByteArray>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail_on_qt_warning(QtMsgType type, const QMessageLogContext& /*context*/, const QString& msg) {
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
  testing::InitGoogleTest(&argc, argv);
  qInstallMessageHandler(fail_on_qt_warning);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
