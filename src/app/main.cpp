// zelbrin: the player's window. One instance per user; a later start hands its file over.
#include "app/Main.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/MprisService.h"
#include "app/SingleInstance.h"
#include "app/ZelbrinApplication.h"
#include "song/Messages.h"

using namespace zelbrin;

int main(int argc, char** argv) {
  // Answered before anything else starts, so that it works without a display.
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    if (std::string(argv[i]) == "--version") {
      std::printf("zelbrin %s\n", ZELBRIN_VERSION);
      return 0;
    }
  }
  ZelbrinApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zelbrin"));
  // Lets Wayland desktops match the window to its launcher and icon.
  app.setDesktopFileName(QStringLiteral("org.zelbrin.Zelbrin"));

  std::vector<std::string> arguments(argv, argv + argc);
  QStringList handedOver;
  for (int i = 1; i < argc; ++i) {
    QString arg = QString::fromLocal8Bit(argv[i]);
    // The running instance has its own working folder: a relative name would miss the file.
    if (!arg.startsWith(u'-') && QFileInfo::exists(arg)) arg = QFileInfo(arg).absoluteFilePath();
    handedOver.append(arg);
  }
  SingleInstance instance;
  const SingleInstance::Role role = instance.Start(handedOver);
  if (role == SingleInstance::Role::HandedOver) return 0;
  if (role == SingleInstance::Role::Alone)
    std::fprintf(stderr, "zelbrin: another instance holds the lock but does not answer; starting anyway\n");

  if (ParseOptions(arguments).Help) {
    std::printf("%s\n", ShownMessageText(kHelpText).toLocal8Bit().constData());
    QMessageBox::information(nullptr, QStringLiteral("Zelbrin"), ShownMessageText(kHelpText));
    return 0;
  }

  SetMessageHook([](const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Zelbrin"), ShownMessageText(text));
  });
  SetBeepHook([] { QApplication::beep(); });

  TMainFormSetup setup;
  setup.Arguments = arguments;
  auto* form = new TMainForm(std::move(setup));
  form->setAttribute(Qt::WA_DeleteOnClose);
  app.SetExceptionHandler([form](const QString& message) { form->GlobalExceptionHandler(message); });
  QObject::connect(&instance, &SingleInstance::OtherInstance, form,
                   [form](const QStringList& parameters) { form->UniqueInstance1OtherInstance(parameters); });
  // Media keys and the desktop's player controls; without a session bus it stays off the bus.
  new MprisService(form);
  form->show();
  const int code = app.exec();
  SetMessageHook(nullptr);
  return code;
}
