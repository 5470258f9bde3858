#pragma once
// The offscreen platform cannot raise windows, grab the keyboard or pass on size hints, and says
// so as a Qt warning; those notes are about the test platform, not the program, so a scope of
// this kind lets them through while every other warning still fails the test.

#include <QString>
#include <QtGlobal>

namespace corvanta::testing {

class OffscreenPlatformNotes {
 public:
  OffscreenPlatformNotes() : previous_(qInstallMessageHandler(&filter)) {
    forward_to() = previous_;
  }
  ~OffscreenPlatformNotes() { qInstallMessageHandler(previous_); }
  OffscreenPlatformNotes(const OffscreenPlatformNotes&) = delete;
  OffscreenPlatformNotes& operator=(const OffscreenPlatformNotes&) = delete;

 private:
  static QtMessageHandler& forward_to() {
    static QtMessageHandler handler = nullptr;
    return handler;
  }
  static void filter(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (msg.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (forward_to() != nullptr) forward_to()(type, context, msg);
  }

  QtMessageHandler previous_;
};

}  // namespace corvanta::testing
