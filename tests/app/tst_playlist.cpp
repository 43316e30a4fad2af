// The playlist window and auto-play on virtual ports: editing the list and keeping it in the
// settings file, dropped folders, and playing a list through with and without loop.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/Main.h"
#include "app/PlaylistModel.h"
#include "app/PlaylistWin.h"
#include "app/Settings.h"
#include "platform/VirtualMidi.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// Writes a format 0 song with a single note and creates the folders above it first. Returns the
// path, or an empty string when the file cannot be opened. The note length decides how long
// auto-play stays on the song, so the default keeps the playing tests short.
QString WriteSong(const QString& path, uint32_t noteTicks = 288) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  TrackBuilder t;
  // 480 ticks per quarter at 120 BPM: 288 ticks are 300 ms.
  t.Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOff(noteTicks, 0, 60).EndOfTrack();
  const test::Bytes bytes = SmfBuilder(0, 480).AddTrack(t).Build();
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path;
}

// Row 0 is the header, so the entries begin at row 1. The empty row of a new list would come out
// as an empty text.
QStringList GridTexts(const TPlaylistForm& form) {
  QStringList rows;
  for (int r = 1; r < form.RowCount(); ++r) rows.append(form.RowText(r));
  return rows;
}

// Decodes the names as UTF-8. A name in another encoding does not survive this, so such names are
// compared as std::string instead.
QStringList Texts(const std::vector<std::string>& names) {
  QStringList texts;
  for (const std::string& name : names) texts.append(QString::fromStdString(name));
  return texts;
}

std::vector<std::string> Names(const QStringList& texts) {
  std::vector<std::string> names;
  for (const QString& text : texts) names.push_back(text.toStdString());
  return names;
}

}  // namespace

// Each test gets its own temporary folder, settings file and message list. Some tests run the main
// window through Open and follow auto-play by asking which song is loaded; others build a
// TPlaylistForm on a PlaylistModel of their own and need no engine. Two ways of counting meet
// here: grid rows start at 1 below the header, while entries, marks and the queue start at 0.
class TestPlaylist : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  // Filled by the hook that init sets. Tests that expect no message box check that it is still
  // empty.
  std::vector<std::string> messages;
  test::MainFormFixture window;
  // A reference into the fixture, so window must be declared before it. Resetting form destroys
  // the main window but leaves the fixture, which can then open another one.
  std::unique_ptr<TMainForm>& form = window.form;

  QString Ini() const { return dir->filePath("Zelbrin.ini"); }

  // The list is saved before the window opens, because the window reads it from the settings file.
  // An empty list writes nothing, so a second Open finds the settings as the last window left
  // them. A failed QVERIFY returns only from this helper, not from the test that called it.
  void Open(const QStringList& playlist = {}) {
    if (!playlist.isEmpty()) QVERIFY(SavePlaylist(Ini(), Names(playlist)));
    QVERIFY(window.Open(Ini()));
  }

  // The files are named from 1, but the returned list counts from 0: songs[0] is song1.mid.
  QStringList Songs(int n) {
    QStringList paths;
    for (int i = 1; i <= n; ++i) paths.append(WriteSong(dir->filePath(QString("song%1.mid").arg(i))));
    return paths;
  }

  // The path of the song the engine holds, whether it is playing or not; the tests follow
  // auto-play by it.
  QString Loaded() { return QString::fromStdString(form->MidiEngine().Song.FileName); }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  // The window goes first, while the hook is still set and the temporary folder still exists. The
  // hook captures this test object and must not outlive it.
  void cleanup() {
    form.reset();
    SetMessageHook(nullptr);
  }

  void MenuOpensTheWindowWithTheSavedList() {
    const QStringList songs = Songs(2);
    Open(songs);
    form->OpenPlaylistClick();
    QVERIFY(form->PlaylistForm);
    TPlaylistForm* win = form->PlaylistForm;
    QCOMPARE(win->windowTitle(), QString("Playliste"));
    QVERIFY(win->isVisible());
    QCOMPARE(win->RowText(0), QString("Dateipfad"));
    QCOMPARE(GridTexts(*win), songs);
    // A second menu click shows the same window.
    form->OpenPlaylistClick();
    QCOMPARE(form->PlaylistForm.data(), win);
  }

  void EmptyListShowsOneEmptyRowAndOffersNothing() {
    PlaylistModel list;
    std::string folder;
    TPlaylistForm win(list, folder);
    // The header and the one empty row.
    QCOMPARE(win.RowCount(), 2);
    QCOMPARE(win.RowText(1), QString());
    win.PopupMenu1Popup();
    QVERIFY(!win.PMup->isEnabled());
    QVERIFY(!win.PMdown->isEnabled());
    QVERIFY(!win.PMdelete->isEnabled());
    // The first add button takes ".mid" and ".kar" in any letter case, and nothing else; the
    // other ways of adding take every kind of MIDI file.
    for (const char* other : {"/x/song.txt", "/x/song.midi2", "/x/song.midi", "/x/song.Rmi", "/x/song.smf"})
      QVERIFY2(!win.AddChosenFile(other), other);
    QVERIFY(win.AddChosenFile("/x/SONG.KAR"));
    QVERIFY(win.AddChosenFile("/x/song.Mid"));
    QCOMPARE(list.Entries(), (std::vector<std::string>{"/x/SONG.KAR", "/x/song.Mid"}));
    // Header and two entries: the first file took the place of the empty row, only the second
    // added a row.
    QCOMPARE(win.RowCount(), 3);
    QCOMPARE(win.RowText(1), QString("/x/SONG.KAR"));
  }

  void ReorderAndDeleteAreWrittenBackAtTheEnd() {
    Open({"/m/a.mid", "/m/b.mid", "/m/c.kar"});
    form->OpenPlaylistClick();
    TPlaylistForm* win = form->PlaylistForm;

    // The first entry down, then the last entry up: the selection stays on the row, not the entry.
    win->PlaylistGridSelectCell(1);
    // Called by hand because no menu is opened here; it sets the actions' enabled state for the
    // selected row.
    win->PopupMenu1Popup();
    QVERIFY(!win->PMup->isEnabled());
    QVERIFY(win->PMdown->isEnabled());
    win->PMdown->trigger();
    QCOMPARE(win->SelectedRow, 1);
    QCOMPARE(GridTexts(*win), (QStringList{"/m/b.mid", "/m/a.mid", "/m/c.kar"}));
    // Row 3 is the last of three entries, so it can only go up. It changes places with row 2 and
    // a.mid ends up last.
    win->PlaylistGridSelectCell(3);
    win->PopupMenu1Popup();
    QVERIFY(win->PMup->isEnabled());
    QVERIFY(!win->PMdown->isEnabled());
    win->PMup->trigger();
    QCOMPARE(GridTexts(*win), (QStringList{"/m/b.mid", "/m/c.kar", "/m/a.mid"}));
    // The grid and the model behind it must agree after every edit, as auto-play works with the
    // model's entries.
    QCOMPARE(Texts(form->Playlist.Entries()), GridTexts(*win));

    win->PlaylistGridSelectCell(2);
    win->PMdelete->trigger();
    QCOMPARE(GridTexts(*win), (QStringList{"/m/b.mid", "/m/a.mid"}));
    QCOMPARE(Texts(form->Playlist.Entries()), GridTexts(*win));

    // Closes the main window, so that what is read next is what it left in the file.
    form.reset();
    std::vector<std::string> saved;
    QVERIFY(LoadPlaylist(Ini(), saved));
    QCOMPARE(saved, (std::vector<std::string>{"/m/b.mid", "/m/a.mid"}));
  }

  void EveryChangeIsOnDiskWhileTheProgramRuns() {
    Open({"/m/a.mid", "/m/b.mid"});
    // What the file holds now is what a kill would leave behind.
    const auto onDisk = [this] {
      // Reads the file afresh on each call, so the polling checks below see every new state of it.
      std::vector<std::string> saved;
      LoadPlaylist(Ini(), saved);
      return saved;
    };
    using Names = std::vector<std::string>;
    form->Playlist.Append({"/m/c.kar", "/m/d.mid"});
    // Polled for up to two seconds, since the file need not be written before Append returns.
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), (Names{"/m/a.mid", "/m/b.mid", "/m/c.kar", "/m/d.mid"}), 2000);
    form->Playlist.Swap(0, 3);
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), (Names{"/m/d.mid", "/m/b.mid", "/m/c.kar", "/m/a.mid"}), 2000);
    // Entry 1 is b.mid at this point; the swap before it only exchanged the two ends.
    form->Playlist.Remove(1);
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), (Names{"/m/d.mid", "/m/c.kar", "/m/a.mid"}), 2000);
    form->Playlist.SetEntries({});
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), Names{}, 2000);
  }

  void DeletingTheOnlyEntryLeavesTheHeader() {
    PlaylistModel list;
    list.SetEntries({"/m/only.mid"});
    std::string folder;
    TPlaylistForm win(list, folder);
    win.PlaylistGridSelectCell(1);
    win.PMdeleteClick();
    QVERIFY(list.Empty());
    // Only the header is left. A list that starts empty shows one empty row more.
    QCOMPARE(win.RowCount(), 1);
    win.PopupMenu1Popup();
    QVERIFY(!win.PMdelete->isEnabled());
    win.PMdeleteClick();  // a stale click changes nothing
    QCOMPARE(win.RowCount(), 1);
  }

  void DroppedFolderAddsItsSongsSorted() {
    WriteSong(dir->filePath("drop/b.mid"));
    WriteSong(dir->filePath("drop/A.MID"));
    WriteSong(dir->filePath("drop/sub/c.kar"));
    WriteSong(dir->filePath("drop/.hidden/d.mid"));
    WriteSong(dir->filePath("drop/e.rmi"));
    WriteSong(dir->filePath("drop/f.midi"));
    WriteSong(dir->filePath("drop/g.SMF"));
    WriteSong(dir->filePath("loose.kar"));
    QFile(dir->filePath("notes.txt")).open(QIODevice::WriteOnly);
    PlaylistModel list;
    std::string folder;
    TPlaylistForm win(list, folder);
    win.show();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir->filePath("drop")), QUrl::fromLocalFile(dir->filePath("loose.kar")),
                  QUrl::fromLocalFile(dir->filePath("notes.txt"))});
    // The events are built and sent by hand, as no real drag can be made here. In a real drag the
    // drop arrives only if the enter event was accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&win, &enter);
    QVERIFY(enter.isAccepted());
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&win, &drop);
    QCOMPARE(inserted.count(), 1);  // one insertion: one write of the settings, one repaint

    // The folder's songs come sorted by path with the subfolder's among them, then the loose file
    // in its place among the dropped URLs. The song in the hidden folder and the text file are
    // left out.
    const QStringList expected{dir->filePath("drop/A.MID"), dir->filePath("drop/b.mid"),
                               dir->filePath("drop/e.rmi"), dir->filePath("drop/f.midi"),
                               dir->filePath("drop/g.SMF"), dir->filePath("drop/sub/c.kar"),
                               dir->filePath("loose.kar")};
    QCOMPARE(Texts(list.Entries()), expected);
    QCOMPARE(GridTexts(win), expected);

    // Files dropped onto the grid itself, which takes only its own rows, reach the window too.
    QMimeData onGrid;
    onGrid.setUrls({QUrl::fromLocalFile(dir->filePath("drop/b.mid"))});
    // Drag events over a table arrive at its viewport, so they are sent there and not to the grid.
    QWidget* viewport = win.PlaylistGrid->viewport();
    QDragEnterEvent enterGrid(QPoint(5, 5), Qt::CopyAction, &onGrid, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enterGrid);
    QVERIFY(enterGrid.isAccepted());
    QDropEvent dropGrid(QPointF(5, 5), Qt::CopyAction, &onGrid, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropGrid);
    // Seven from the first drop and this one. b.mid was already in the list: a duplicate is added
    // again, not refused.
    QCOMPARE(list.Size(), size_t{8});
    QCOMPARE(list.Entries().back(), dir->filePath("drop/b.mid").toStdString());
  }

  void EditsKeepTheBytesAndTheViewsRowsInStep() {
    PlaylistModel list;
    // Fatal: any row that the model reports wrongly to a view ends the test here.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::string folder;
    TPlaylistForm win(list, folder);
    const std::string latin1 = "/m/Lied_\xE4.mid";  // not UTF-8: shown as ä, kept as it is
    QVERIFY(win.AddChosenFile("/m/a.mid"));         // fills the empty row
    QVERIFY(win.AddChosenFile(latin1));
    QCOMPARE(GridTexts(win), (QStringList{"/m/a.mid", QString::fromUtf8("/m/Lied_ä.mid")}));
    win.PlaylistGridSelectCell(2);
    win.PMupClick();
    // Compared as raw bytes: the move must not pass the name through the text that the grid shows.
    QCOMPARE(list.Entries(), (std::vector<std::string>{latin1, "/m/a.mid"}));
    win.PMdeleteClick();
    // One entry remains after the first delete, so row 1 is selected for the second.
    win.PlaylistGridSelectCell(1);
    win.PMdeleteClick();
    QCOMPARE(win.RowCount(), 1);
    QVERIFY(win.AddChosenFile("/m/b.mid"));  // a row of its own after the last one went
    QCOMPARE(GridTexts(win), QStringList{"/m/b.mid"});
    // Moves and several rows at once, with a row marked that the move carries along.
    list.Append({"/m/c.mid", "/m/d.mid", "/m/e.mid"});
    win.MarkEntries({3});
    // Before the move the list is b, c, d, e. Entries 0 and 3 go in front of entry 2, which is d,
    // and keep their list order although they are given as 3, 0. This gives c, b, e, d, and the
    // mark on e goes from 3 to 2.
    list.Move({3, 0}, 2);
    QCOMPARE(GridTexts(win), (QStringList{"/m/c.mid", "/m/b.mid", "/m/e.mid", "/m/d.mid"}));
    QCOMPARE(win.MarkedEntries(), std::vector<size_t>{2});
    list.Move({1}, 1);  // in front of itself: nothing moves
    // The indexes come unsorted and 9 lies beyond the end, where it is ignored. Entries 0, 2 and 3
    // go and only b at 1 stays.
    list.RemoveSome({0, 3, 2, 9});
    QCOMPARE(GridTexts(win), QStringList{"/m/b.mid"});
    list.SetEntries({});
    // Setting an empty list brings the empty row back, unlike deleting the last entry.
    QCOMPARE(win.RowCount(), 2);
  }

  void FolderAndSeveralFilesComeThroughTheirDialogs() {
    WriteSong(dir->filePath("party/one.mid"));
    WriteSong(dir->filePath("party/deep/two.RMI"));
    WriteSong(dir->filePath("loose/x.midi"));
    WriteSong(dir->filePath("loose/y.kar"));
    QFile(dir->filePath("loose/z.txt")).open(QIODevice::WriteOnly);
    PlaylistModel list;
    std::string folder = dir->filePath("loose").toStdString() + "/";
    TPlaylistForm win(list, folder);
    // Answers the dialog that opens next with the given files, as a user would.
    const auto answer = [](const QStringList& files) {
      // The click that follows blocks in the modal dialog's own event loop. The timer must
      // therefore be started before it, and fires inside that loop.
      QTimer::singleShot(0, [files] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The widgets of Qt's own dialog can be filled in from code, a desktop's native one
        // cannot.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        if (dialog->fileMode() == QFileDialog::Directory) {
          dialog->setDirectory(files.front());
        } else {
          QStringList quoted;
          // Several names in double quotes with spaces between them are how QFileDialog takes a
          // multiple selection. They are bare file names, so the directory is set before them.
          for (const QString& f : files) quoted << '"' + QFileInfo(f).fileName() + '"';
          dialog->setDirectory(QFileInfo(files.front()).absolutePath());
          dialog->selectFile(quoted.join(' '));
        }
        // accept is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
      });
    };
    answer({dir->filePath("party")});
    win.AddFolderClick();
    answer({dir->filePath("loose/x.midi"), dir->filePath("loose/y.kar"), dir->filePath("loose/z.txt")});
    win.AddFilesClick();
    // The folder's songs are sorted by path, so deep/two.RMI comes before one.mid. The text file
    // chosen in the second dialog is dropped.
    QCOMPARE(Texts(list.Entries()),
             (QStringList{dir->filePath("party/deep/two.RMI"), dir->filePath("party/one.mid"),
                          dir->filePath("loose/x.midi"), dir->filePath("loose/y.kar")}));
  }

  void DraggedRowsMoveAndAutoPlayFollows() {
    Open({"/m/a.mid", "/m/b.mid", "/m/c.mid", "/m/d.mid", "/m/e.mid"});
    form->OpenPlaylistClick();
    TPlaylistForm* win = form->PlaylistForm;
    QAbstractItemModel* grid = win->PlaylistGrid->model();
    form->PlayEntriesNext({1});  // b waits
    // a and c dragged onto e: they go in front of it, in their order.
    std::unique_ptr<QMimeData> rows(grid->mimeData({grid->index(2, 0), grid->index(0, 0)}));
    // Row and column -1 with a valid index mean a drop onto that cell, not between rows.
    QVERIFY(grid->canDropMimeData(rows.get(), Qt::MoveAction, -1, -1, grid->index(4, 0)));
    QVERIFY(grid->dropMimeData(rows.get(), Qt::MoveAction, -1, -1, grid->index(4, 0)));
    QCOMPARE(Texts(form->Playlist.Entries()),
             (QStringList{"/m/b.mid", "/m/d.mid", "/m/a.mid", "/m/c.mid", "/m/e.mid"}));
    // The queue holds entry indexes, so it has to be renumbered when entries move: b was 1 and is
    // now 0.
    QCOMPARE(form->AutoPlay.Queue(), std::deque<size_t>{0});  // still b
    // Places in the queue count from 1.
    QCOMPARE(form->Playlist.QueuePlace(0), 1);
    // Under a search the grid's rows are the matches; a drop below the last one goes to the end.
    win->SetSearchText("A.MID");
    // The search ignores letter case and finds a.mid, which is entry 2 by now.
    QCOMPARE(win->ShownEntries(), std::vector<size_t>{2});
    // Row 0 of the filtered grid stands for entry 2. The move has to translate this, or b.mid
    // would go to the end instead.
    rows.reset(grid->mimeData({grid->index(0, 0)}));
    QVERIFY(grid->dropMimeData(rows.get(), Qt::MoveAction, grid->rowCount(), 0, {}));
    QCOMPARE(Texts(form->Playlist.Entries()),
             (QStringList{"/m/b.mid", "/m/d.mid", "/m/c.mid", "/m/e.mid", "/m/a.mid"}));
    // A drop from another program is no move.
    QMimeData foreign;
    foreign.setUrls({QUrl::fromLocalFile("/m/x.mid")});
    QVERIFY(!grid->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    std::vector<std::string> saved;
    // The comma reloads the file on every poll before the comparison.
    QTRY_VERIFY_WITH_TIMEOUT((LoadPlaylist(Ini(), saved), Texts(saved) == Texts(form->Playlist.Entries())),
                             2000);
  }

  void SeveralRowsGoAtOnceAndTheListIsClearedOnlyWhenConfirmed() {
    PlaylistModel list;
    list.SetEntries({"/m/a.mid", "/m/b.mid", "/m/c.mid", "/m/d.mid", "/m/e.mid"});
    std::string folder;
    TPlaylistForm win(list, folder);
    // Entries, not rows: 0, 2 and 3 are a, c and d, so b and e stay. Removing them one after
    // another by these numbers would hit the wrong ones once the first had gone.
    win.MarkEntries({0, 2, 3});
    win.PopupMenu1Popup();
    QVERIFY(win.PMdelete->isEnabled());
    win.PMdelete->trigger();
    QCOMPARE(list.Entries(), (std::vector<std::string>{"/m/b.mid", "/m/e.mid"}));
    bool asked = false;
    // Notes that the question was asked, then answers no through the comma operator.
    win.ConfirmClear = [&asked] { return asked = true, false; };
    win.ButtonClear->click();
    QVERIFY(asked);
    QCOMPARE(list.Size(), size_t{2});
    win.ConfirmClear = [] { return true; };
    win.ButtonClear->click();
    QVERIFY(list.Empty());
    QCOMPARE(win.RowCount(), 2);  // the empty row of a new list
  }

  void TheWindowsControlsSetAutoPlayAndAreRemembered() {
    const QStringList songs = Songs(3);
    Open(songs);
    form->OpenPlaylistClick();
    TPlaylistForm* win = form->PlaylistForm;
    QCOMPARE(win->Options(), PlaylistOptions{});
    win->RepeatBox->setCurrentIndex(1);  // one song
    win->GapSpin->setValue(2);
    win->ShuffleBox->setChecked(true);
    QCOMPARE(form->PlaylistRepeat(), PlaylistSequence::Repeat::One);
    QVERIFY(form->AutoPlay.Shuffled());
    QCOMPARE(form->PlaylistGapMs(), 2000u);
    // The spin box cuts 99 down to its maximum of 10, which gives 10000 ms.
    win->GapSpin->setValue(99);  // beyond the box's range
    QCOMPARE(form->PlaylistGapMs(), 10000u);
    form.reset();
    QCOMPARE(LoadPlaylistOptions(Ini()), (PlaylistOptions{PlaylistSequence::Repeat::One, true, 10}));
    // Opened without a list, so the settings file is not rewritten and the options come from the
    // first window.
    Open();
    form->OpenPlaylistClick();
    QCOMPARE(form->PlaylistForm->Options(), (PlaylistOptions{PlaylistSequence::Repeat::One, true, 10}));
    QVERIFY(form->AutoPlay.Shuffled());
    // The loop button still repeats the list when the window's repeat is off.
    form->PlaylistForm->RepeatBox->setCurrentIndex(0);
    QCOMPARE(form->PlaylistRepeat(), PlaylistSequence::Repeat::Off);
    form->LoopBtnClick();
    QCOMPARE(form->PlaylistRepeat(), PlaylistSequence::Repeat::All);
  }

  void QueuedEntriesPlayFirstAndNextFollowsTheQueue() {
    const QStringList songs = Songs(4);
    Open(songs);
    form->OpenPlaylistClick();
    TPlaylistForm* win = form->PlaylistForm;
    win->MarkEntries({3});
    win->ButtonPlayNext->click();
    // Entry 3 is first in the queue, and places there count from 1.
    QCOMPARE(form->Playlist.QueuePlace(3), 1);
    form->BtnAutoPlayListClick();
    // Auto-play starts with the waiting entry, not with the top of the list.
    QCOMPARE(Loaded(), songs[3]);
    // The desktop controls' Next: what waits comes first, then the list in turn.
    form->PlayEntriesNext({2});
    form->PlaylistNext();
    QCOMPARE(Loaded(), songs[2]);
    form->PlaylistNext();
    // The queued songs 3 and 2 did not move the list's own place, so it begins at its first entry.
    QCOMPARE(Loaded(), songs[0]);
    QVERIFY(form->AutoPlay.Queue().empty());
    form->BtnAutoPlayListClick();
  }

  void TheGapIsSilenceBeforeTheNextSong() {
    const QStringList songs = Songs(2);
    Open(songs);
    form->SetPlaylistOptions({PlaylistSequence::Repeat::Off, false, 2});
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), songs[0]);
    QTRY_VERIFY_WITH_TIMEOUT(!Playing.load(), 5000);
    // The 300 ms song has ended; for most of the two seconds after it nothing new loads.
    QTest::qWait(1200);
    // 1.2 seconds lie well inside the gap of two, so a song loaded by now would have cut it short.
    QCOMPARE(Loaded(), songs[0]);
    // Auto-play stays on through the silence, although nothing is playing.
    QVERIFY(form->AutoPlay);
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[1], 5000);
    // Stopping during a gap stops: nothing loads afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(!Playing.load(), 5000);
    // The last song has just ended. With repeat on, the first one would follow after the gap;
    // without it nothing would load in any case and the check below would prove nothing.
    form->SetPlaylistOptions({PlaylistSequence::Repeat::All, false, 2});
    QTest::qWait(300);
    form->BtnAutoPlayListClick();
    QVERIFY(!form->AutoPlay);
    // Longer than the whole gap, so a timer left running would have loaded a song by the end of
    // it.
    QTest::qWait(2500);
    QCOMPARE(Loaded(), songs[1]);
  }

  void RemovingThePlayingEntryKeepsTheNextOneNext() {
    const QStringList songs = Songs(3);
    Open(songs);
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), songs[0]);
    form->Playlist.Remove(0);
    // After the removal song2 stands at index 0 and song3 at 1. If the place in the list did not
    // move along, song3 would come next and song2 would be passed over.
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[1], 5000);
    QVERIFY(form->AutoPlay);
    form->BtnAutoPlayListClick();
  }

  void ThreeSongsPlayInTurnThenStop() {
    const QStringList songs = Songs(3);
    Open(songs);
    form->OpenPlaylistClick();
    QVERIFY(form->PlaylistForm);
    form->BtnAutoPlayListClick();
    QVERIFY(!form->PlaylistForm);  // starting auto-play closes the playlist window
    QVERIFY(form->AutoPlay);
    QCOMPARE(form->BtnAutoPlayList->text(), QString("AutoPlay beenden"));
    QVERIFY(!form->MenuPlaylist->isEnabled());
    QVERIFY(!form->MenuOpen->isEnabled());
    QCOMPARE(Loaded(), songs[0]);
    // The songs are awaited one by one, so that an entry passed over would be noticed.
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[1], 5000);
    QVERIFY(Playing.load());
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[2], 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->AutoPlay, 5000);
    QCOMPARE(form->BtnAutoPlayList->text(), QString("Liste abspielen"));
    QVERIFY(!form->BtnAutoPlayList->isChecked());
    QVERIFY(form->MenuPlaylist->isEnabled());
    QVERIFY(form->MenuOpen->isEnabled());
    // The end of the list leaves the transport at 2 and the display back at the start, whereas
    // stopping auto-play during a song leaves it at 1.
    QCOMPARE(TransportState.load(), uint8_t{2});
    QCOMPARE(form->ProgressBar->value(), 0);
    QCOMPARE(form->StatusText(0), QString("0:00"));
    // The last song stays loaded after the list has ended.
    QCOMPARE(Loaded(), songs[2]);
    QVERIFY(messages.empty());
  }

  void WithLoopTheListStartsAgain() {
    const QStringList songs = Songs(3);
    Open(songs);
    form->LoopBtnClick();
    form->BtnAutoPlayListClick();
    // The last song is awaited first: song 0 is loaded from the start, so the next check alone
    // would pass at once.
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[2], 5000);
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[0], 5000);
    QVERIFY(form->AutoPlay);
    // Song 0 is playing in the second round, so the next index is 1.
    QCOMPARE(form->AutoPlay.NextIndex(), 1);
    QVERIFY(Playing.load());
    form->BtnAutoPlayListClick();
    QVERIFY(!form->AutoPlay);
    QCOMPARE(TransportState.load(), uint8_t{1});  // a playing song pauses
  }

  void AMissingEntryIsPassedWithALineAndTheListGoesOn() {
    QStringList songs = Songs(3);
    // Only the file goes; its path stays in the list that Open saves.
    QFile::remove(songs[1]);
    Open(songs);
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), songs[0]);
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[2], 5000);
    QVERIFY(form->AutoPlay);
    QVERIFY(form->StatusText(3).contains("Übersprungen: " + songs[1] + " (nicht gefunden)"));
    QVERIFY(messages.empty());  // no box stops the evening
    QTRY_VERIFY_WITH_TIMEOUT(!form->AutoPlay, 5000);
  }

  void ASongWithRecoverableProblemsPlaysAndTheListGoesOn() {
    const QStringList songs = Songs(2);
    // The last track loses its end: the reader keeps what it found.
    QFile cut(songs[0]);
    QVERIFY(cut.open(QIODevice::ReadWrite));
    // The track's stated length is not changed, so the file now ends before the track does.
    QVERIFY(cut.resize(cut.size() - 3));
    cut.close();
    Open(songs);
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), songs[0]);
    QVERIFY(form->AutoPlay);
    QTRY_COMPARE_WITH_TIMEOUT(Loaded(), songs[1], 5000);
    QVERIFY(messages.empty());
  }

  void AListOfMissingFilesWithRepeatEndsInsteadOfGoingRound() {
    QStringList songs = Songs(3);
    Open(songs);
    form->LoopBtnClick();
    form->BtnAutoPlayListClick();
    QCOMPARE(Loaded(), songs[0]);
    // Removed once the first song is loaded, so the start succeeds and every later attempt fails.
    // With repeat on, auto-play has to notice that no entry can be loaded, or it would search the
    // list for ever.
    for (const QString& song : songs) QFile::remove(song);
    QTRY_VERIFY_WITH_TIMEOUT(!form->AutoPlay, 5000);
    QVERIFY(form->StatusText(3).contains("Übersprungen: " + songs[1]));
    QVERIFY(form->MenuOpen->isEnabled());
    QVERIFY(messages.empty());
  }

  void InvalidFirstEntryIsReported() {
    Open({dir->filePath("gone.mid")});
    form->BtnAutoPlayListClick();
    QVERIFY(!form->AutoPlay);
    // A start that finds nothing to play is reported through the message hook, while an entry
    // missing later in the list gets only the status line.
    QCOMPARE(messages, std::vector<std::string>{"Sorry, but the Playlist is invalid !"});
    QVERIFY(form->StatusText(3).contains("Übersprungen: " + dir->filePath("gone.mid")));
  }
};

QTEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
