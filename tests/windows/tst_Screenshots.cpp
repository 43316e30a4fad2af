// Pictures of the inspection windows on the karaoke example, saved in the build folder for a look
// (run under xvfb-run with QT_QPA_PLATFORM=xcb for real fonts and window frames).
#include <QDir>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "WindowTestSupport.h"
#include "windows/AboutDialog.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"
#include "windows/helpwin.h"

using namespace zelbrin;
using namespace zelbrin::test;

// Loads one karaoke song, opens the event list, text lists, about and help windows in turn and
// writes a PNG of each page shown into a screenshots folder below the build directory. Qt Test
// calls initTestCase before the other slots, which rely on the folder_ and song_ it fills. Each
// slot brings its window to the wanted page and hands it to Save. The pictures are not compared
// with anything: a test fails only when a window is missing or not exposed, or a picture is empty
// or cannot be written.
class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void eventList();
  void textLists();
  void aboutAndHelp();

 private:
  void Save(QWidget* window, const QString& name);
  QDir folder_;
  MessageRecorder recorder_;
  std::unique_ptr<TSMF> song_;
};

void ScreenshotTest::initTestCase() {
  folder_ = QDir(ZELBRIN_BINARY_DIR);
  QVERIFY(folder_.mkpath("screenshots"));
  QVERIFY(folder_.cd("screenshots"));
  song_ = ExampleSong("alle-meine-entchen.kar");
  QVERIFY(song_->NumTracks > 0);
}

// A failing QVERIFY returns from Save alone: the test is marked as failed, but the calling slot
// carries on with its next picture.
void ScreenshotTest::Save(QWidget* window, const QString& name) {
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QTest::qWait(50);
  const QPixmap picture = window->grab();
  QVERIFY(!picture.isNull());
  QVERIFY(picture.save(folder_.filePath(name + ".png")));
}

void ScreenshotTest::eventList() {
  std::unique_ptr<TEventForm> form(ShowEventWindow(song_.get(), "MIDI-Event-Liste"));
  QVERIFY(form != nullptr);
  form->resize(form->width(), 500);
  // The track with the most events.
  int busiest = 1;
  // Tracks are counted from 1 here, and the strict comparison keeps the lowest track number when
  // several tie.
  for (int n = 1; n <= song_->NumTracks; ++n)
    if (song_->Tracks[n].NumMIDImessages > song_->Tracks[busiest].NumMIDImessages) busiest = n;
  form->UpDown1->setValue(busiest);
  Save(form.get(), "eventlist-events");
  for (int tab = 1; tab < 4; ++tab) {
    form->PageControl->setCurrentIndex(tab);
    Save(form.get(), "eventlist-" + QString::number(tab));
  }
}

void ScreenshotTest::textLists() {
  std::unique_ptr<TEditForm> form(ShowTextListsWindow(song_.get(), 96));
  QVERIFY(form != nullptr);
  QTest::qWait(50);
  form->resize(form->width(), 500);
  form->PageControl1->setCurrentIndex(1);
  Save(form.get(), "textlists-text");
  form->PageControl1->setCurrentIndex(0);
  Save(form.get(), "textlists-lyrics");
}

void ScreenshotTest::aboutAndHelp() {
  TAboutForm about("hilfe@example.org", "https://example.org/spenden");
  about.show();
  Save(&about, "about");
  THelpForm help;
  help.show();
  Save(&help, "help");
}

QTEST_MAIN(ScreenshotTest)
#include "tst_Screenshots.moc"
