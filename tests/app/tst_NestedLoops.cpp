// Work from outside the window (a later start's file, the end of a song) that arrives while a box
// or dialog runs its own event loop, while a load runs, or before start-up is done: it waits and
// runs afterwards, and no window is deleted inside its own handler.
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "AppTestSupport.h"
#include "app/PlaylistWin.h"
#include "engine/EngineMessages.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "windows/TextWindow.h"

using namespace zelbrin;

namespace {

// Runs work once a modal box or dialog is open (inside its event loop).
void WhenModalOpens(QObject* context, std::function<void(QWidget*)> work) {
  auto* poll = new QTimer(context);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, context, [poll, work] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    work(modal);
  });
  poll->start();
}

// A message box as the program shows one: a nested event loop until it is closed.
void ShowBox(const std::string& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Zelbrin"), QString::fromStdString(text));
  box.exec();
}

// Output 1 does not open until Release(): a sound server that hangs.
class HangingPorts : public VirtualMidiSystem {
 public:
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override {
    if (device == 1) {
      std::unique_lock lock(mutex);
      released.wait(lock, [this] { return free; });
    }
    return VirtualMidiSystem::OutOpen(handle, device);
  }
  void Release() {
    {
      std::lock_guard lock(mutex);
      free = true;
    }
    released.notify_all();
  }

 private:
  std::mutex mutex;
  std::condition_variable released;
  bool free = false;
};

}  // namespace

class TestNestedLoops : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::vector<std::string> messages;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  std::string Song(const char* name) {
    return test::WriteSongFile(dir->filePath(name).toStdString(), test::ShortSongBytes());
  }
  std::string Loaded() const { return CurrentSong.load() ? CurrentSong.load()->FileName : std::string(); }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  void cleanup() {
    form.reset();
    SetMessageHook(nullptr);
    QDir::setCurrent(QDir::tempPath());
  }

  void HandOverWhilePlaylistDialogRuns() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    const std::string song = Song("hand.mid");
    form->OpenPlaylistClick();
    QPointer<TPlaylistForm> playlist = form->PlaylistForm.data();
    bool loadedInside = true;
    WhenModalOpens(this, [&](QWidget* dialog) {
      form->UniqueInstance1OtherInstance({song});
      loadedInside = CurrentSong.load() != nullptr;
      QCOMPARE(form->PendingWork(), size_t{1});
      dialog->close();
    });
    playlist->Button1Click();  // the file dialog's loop runs here
    QVERIFY(!loadedInside);
    QVERIFY(playlist);  // alive after its own handler
    QTRY_COMPARE(Loaded(), song);
    QVERIFY(Playing.load());
    QTRY_VERIFY(!playlist);  // a successful load closes it, later
    QVERIFY(!form->PlaylistForm);
  }

  void SongEndsWithAutoPlayWhileTextWindowBoxIsOpen() {
    const QString kar = QStringLiteral(ZELBRIN_SOURCE_DIR "/examples/alle-meine-entchen.kar");
    QVERIFY2(QFileInfo::exists(kar), "the project's karaoke example");
    const std::string next = Song("next.mid");
    std::vector<std::string> list{kar.toStdString(), next};
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    form->Playlist.SetEntries(list);
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), list[0]);
    form->OpenLyricListClick();
    QPointer<TEditForm> texts = form->TextListsForm.data();
    QVERIFY(texts);

    QDir::setCurrent(dir->path());  // where the export goes
    SetMessageHook(ShowBox);
    bool changedInside = true;
    WhenModalOpens(this, [&](QWidget* box) {
      form->Notifications().Post(WM_ENGINE_STATUS, kStatusSongEnded,
                                 static_cast<intptr_t>(form->MidiEngine().PlayGeneration.load()));
      QTest::qWait(100);  // the notification is delivered inside the box's loop
      changedInside = Loaded() != list[0];
      box->close();
    });
    texts->TextFrame1_1->ChooseExportFile = [](const QString& proposed) { return proposed; };
    texts->TextFrame1_1->ButtonSaveAsTextClick();  // "... gespeichert." box
    QVERIFY(!changedInside);
    QVERIFY(texts);
    QTRY_COMPARE(Loaded(), next);  // auto-play goes on once the box is closed
    QTRY_VERIFY(!texts);
  }

  void HandOverWhileLoadShowsAMessage() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    const std::string good = Song("good.mid");
    // Format 2 makes the reader show a box in the middle of the load.
    test::TrackBuilder t;
    t.NoteOn(0, 0, 60, 100).NoteOff(10, 0, 60).EndOfTrack();
    const std::string format3 = test::WriteSongFile(dir->filePath("format3.mid").toStdString(),
                                                    test::SmfBuilder(3, 480).AddTrack(t).Build());
    bool loadedInside = true;
    int boxes = 0;
    SetMessageHook([&](const std::string& text) {
      ++boxes;
      messages.push_back(text);
      WhenModalOpens(this, [&, first = boxes == 1](QWidget* box) {
        if (first) {
          form->UniqueInstance1OtherInstance({good});
          QTest::qWait(50);
          loadedInside = Loaded() == good;
        }
        box->close();
      });
      ShowBox(text);
    });
    QVERIFY(form->LoadFile(format3) < 0);
    QVERIFY(!loadedInside);
    QTRY_COMPARE(Loaded(), good);
    QVERIFY(Playing.load());
  }

  void HandOverDuringPortWaitPlaysOnTheChosenPort() {
    auto system = std::make_unique<HangingPorts>();
    HangingPorts* ports = system.get();
    // The playback thread ends only once the port has opened, even when a check fails.
    struct ReleaseAtEnd {
      HangingPorts* ports;
      ~ReleaseAtEnd() { ports->Release(); }
    } release{ports};
    system->AddOutput("Out A");
    system->AddOutput("Wedged Synth");
    window.Create(dir->filePath("Zelbrin.ini"), {}, std::move(system), 400);
    QCOMPARE(form->MidiEngine().CurrentOut.load(), -1);
    const std::string song = Song("early.mid");
    form->UniqueInstance1OtherInstance({song});
    QVERIFY(CurrentSong.load() == nullptr);  // queued until a port is chosen
    QVERIFY(!form->MenuOpen->isEnabled());
    // The wait gives up on the port that hangs, says which one, and goes on with the other.
    QTRY_VERIFY_WITH_TIMEOUT(form->StartupDone(), 5000);
    QCOMPARE(form->MidiEngine().CurrentOut.load(), 0);
    QTRY_COMPARE(Loaded(), song);
    QVERIFY(Playing.load());
    QVERIFY(form->MenuOpen->isEnabled());
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY(QString::fromStdString(messages[0]).contains("Wedged Synth"));
    QTRY_VERIFY(!window.midi->RecordedShort(0).empty());  // the song sounds on port 0
  }
};

QTEST_MAIN(TestNestedLoops)
#include "tst_NestedLoops.moc"
