// The channel mixer in the main window: docked it leaves the port box its room, its meters show
// what plays, and a window of its own is what the next start opens again.
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/IniFile.h"
#include "app/Main.h"
#include "app/MixerPanel.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// Four channels, a note on each every quarter for 8 s.
test::Bytes FourPartSong() {
  TrackBuilder t;
  t.Tempo(0, 500000);
  for (int beat = 0; beat < 16; ++beat) {
    t.NoteOn(beat == 0 ? 0 : 280, 0, 60, 100)
        .NoteOn(0, 1, 48, 100)
        .NoteOn(0, 2, 67, 100)
        .NoteOn(0, 9, 36, 100);
    t.NoteOff(200, 0, 60).NoteOff(0, 1, 48).NoteOff(0, 2, 67).NoteOff(0, 9, 36);
  }
  t.EndOfTrack(0);
  return SmfBuilder(0, 480).AddTrack(t).Build();
}

}  // namespace

class TestMixerWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  void Open() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini"), {}, {"Out A"}, {},
                        [](VirtualMidiSystem& system) { system.SetTimed(0); }));
    const std::string song = test::WriteSongFile(dir->filePath("parts.mid").toStdString(), FourPartSong());
    QCOMPARE(form->LoadFile(song), 0);
  }

 private slots:
  void init() { dir = std::make_unique<QTemporaryDir>(); }
  void cleanup() { form.reset(); }

  // Beside the track view the mixer takes its width from a wider window: the port box stays
  // whole, and the dock's separator cannot be dragged over it.
  void TheDockLeavesThePortBoxItsRoom() {
    Open();
    const int before = form->width();
    const int portRight = form->MIDIoutComboBox->geometry().right();
    QVERIFY(portRight < form->TransportPanel->width());
    form->OpenMixerClick();
    QVERIFY(!form->MixerDock->isFloating());
    QTRY_VERIFY(form->MixerDock->isVisible());
    QTRY_VERIFY(form->MixerDock->width() >= 200);
    QVERIFY(form->width() > before);
    QVERIFY2(form->MIDIoutComboBox->geometry().right() < form->TransportPanel->width(),
             qPrintable(QString("port box ends at %1 of %2")
                            .arg(form->MIDIoutComboBox->geometry().right())
                            .arg(form->TransportPanel->width())));
    QVERIFY(form->centralWidget()->minimumWidth() > portRight);
    QVERIFY(form->frameGeometry().right() <= form->screen()->availableGeometry().right());

    // Out in a window of its own the main window's room is all its own again.
    form->MixerDock->setFloating(true);
    QCOMPARE(form->centralWidget()->minimumWidth(), 0);
  }

  // On a screen too narrow for the window and two strips beside it, the mixer opens in a window
  // of its own instead, and that is not taken for the user's choice.
  void ANarrowScreenGetsAWindow() {
    Open();
    QScreen* narrow = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->name() == "narrow") narrow = screen;
    QVERIFY(narrow != nullptr);
    form->move(narrow->geometry().topLeft() + QPoint(10, 10));
    QTRY_COMPARE(form->screen(), narrow);
    form->OpenMixerClick();
    QVERIFY(form->MixerDock->isFloating());
    QVERIFY(form->MIDIoutComboBox->geometry().right() < form->TransportPanel->width());
    form.reset();
    IniFile ini;
    QVERIFY(ini.Load(dir->filePath("Zelbrin.ini")));
    QCOMPARE(ini.IntValue("Mixer", "Window", 0), 0);
  }

  // While the song plays, the strips of the channels that play light up.
  void TheMetersShowWhatPlays() {
    Open();
    form->OpenMixerClick();
    form->PlayTransport().Play();
    QTRY_VERIFY(Elapsed.load() > 300);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          int lit = 0;
          for (QProgressBar* meter : form->Mixer->findChildren<QProgressBar*>()) lit += meter->value() > 0;
          return lit >= 3;
        }(),
        3000);
    form->PlayTransport().Stop();
    QTRY_VERIFY([&] {
      for (QProgressBar* meter : form->Mixer->findChildren<QProgressBar*>())
        if (meter->value() != 0) return false;
      return true;
    }());
  }

  // A mixer last seen in a window of its own opens as one at the next start, where it was and as
  // large as it was.
  void TheWindowOrDockIsRemembered() {
    Open();
    form->OpenMixerClick();
    form->MixerDock->setFloating(true);
    form->MixerDock->setGeometry(40, 50, 520, 380);
    form.reset();  // saves as the program ends
    IniFile ini;
    QVERIFY(ini.Load(dir->filePath("Zelbrin.ini")));
    QCOMPARE(ini.IntValue("Mixer", "Window", -1), 1);

    Open();
    form->OpenMixerClick();
    QVERIFY(form->MixerDock->isFloating());
    QCOMPARE(form->MixerDock->geometry(), QRect(40, 50, 520, 380));
    QCOMPARE(form->MixerDock->findChildren<QComboBox*>().size(), 4);
    form->MixerDock->setFloating(false);
    form.reset();
    QVERIFY(ini.Load(dir->filePath("Zelbrin.ini")));
    QCOMPARE(ini.IntValue("Mixer", "Window", -1), 0);
    Open();
    form->OpenMixerClick();
    QVERIFY(!form->MixerDock->isFloating());
  }
};

// A wide screen, where the window and the dock fit side by side, and a narrow one beside it.
int main(int argc, char** argv) {
  QTemporaryDir config;
  const QString screens = config.filePath("screens.json");
  QFile file(screens);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 1000},
                             {"name": "narrow", "x": 1600, "y": 0, "width": 800, "height": 600}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toUtf8());
  QApplication app(argc, argv);
  TestMixerWindow test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_MixerWindow.moc"
