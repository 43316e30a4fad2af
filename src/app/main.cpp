// zelbrin: the player's window. One instance per user; a later start hands its file over.
#include "app/Main.h"

#include <unistd.h>

#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <string>

#include "app/ColorScheme.h"
#include "app/CommandLine.h"
#include "app/MprisService.h"
#include "app/FileNameBytes.h"
#include "app/IniFile.h"
#include "app/Languages.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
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
  FollowColorScheme(app);

  // Installed first: a signal that arrives during start-up waits for the event loop.
  TerminationSignals terminationSignals;

  // File names stay bytes all the way to open(): they need not be UTF-8.
  std::vector<std::string> arguments(argv, argv + argc);
  QList<QByteArray> handedOver;
  for (int i = 1; i < argc; ++i) {
    QByteArray arg(argv[i]);
    // The running instance has its own working folder: a relative name would miss the file.
    if (!arg.startsWith('-') && !arg.startsWith('/') &&
        (IsExistingFile(arg.toStdString()) || IsExistingFolder(arg.toStdString()))) {
      char folder[4096];
      if (::getcwd(folder, sizeof folder) != nullptr) arg = QByteArray(folder) + '/' + arg;
    }
    handedOver.append(arg);
  }
  SingleInstance instance;
  const SingleInstance::Role role = instance.Start(handedOver);
  if (role == SingleInstance::Role::HandedOver) return 0;
  if (role == SingleInstance::Role::Alone)
    std::fprintf(stderr, "zelbrin: another instance holds the lock but does not answer; starting anyway\n");

  // Before the first window or message box, so that all of them speak the chosen language.
  Translations translations;
  const QString language =
      EffectiveLanguage(LoadLanguageChoice(SettingsFilePath()), QLocale::system().uiLanguages());
  if (!translations.Install(language))
    std::fprintf(stderr, "zelbrin: the %s translation is missing from the program; the window stays German\n",
                 language.toLatin1().constData());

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
  QPointer<TMainForm> form = new TMainForm(std::move(setup));
  form->setAttribute(Qt::WA_DeleteOnClose);
  app.SetExceptionHandler([form](const QString& message) {
    if (form) form->GlobalExceptionHandler(message);
  });
  QObject::connect(&instance, &SingleInstance::OtherInstance, form,
                   [form](const QList<QByteArray>& parameters) {
                     std::vector<std::string> names;
                     for (const QByteArray& p : parameters) names.push_back(p.toStdString());
                     form->UniqueInstance1OtherInstance(names);
                   });
  // kill, Ctrl-C and logout end the window as its close button does: ports reset, settings written.
  QObject::connect(&terminationSignals, &TerminationSignals::Arrived, form, [form] { form->RequestClose(); });
  // Media keys and the desktop's player controls; without a session bus it stays off the bus.
  new MprisService(form);
  form->show();
  const int code = app.exec();
  // The window writes the settings and closes the ports when it is destroyed; the loop may have
  // ended before its deferred deletion ran.
  delete form.data();
  SetMessageHook(nullptr);
  return code;
}
