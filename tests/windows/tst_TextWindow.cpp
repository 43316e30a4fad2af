// The text lists window: the four grids, the export buttons, beeps, placement rules.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "WindowTestSupport.h"
#include "song/TextEncoding.h"
#include "song/Textlist.h"
#include "song/TickTime.h"
#include "windows/TextWindow.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {

// An invalid index yields an empty string here, so an empty cell and a missing row can look alike;
// tests that expect empty cells check the row count as well.
QString Cell(QTableView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

QString Header(QTableView* grid, int column) {
  return grid->model()->headerData(column, Qt::Horizontal).toString();
}

// Texts, a marker and lyrics, and no cue point.
Bytes TextSong() {
  // The first argument of each call is the delta to the event before it, so the texts fall on
  // ticks 0, 96 and 192, the marker on 192 and the lyrics on 288, 336 and 384.
  TrackBuilder track;
  track.Text(0, "Erste Zeile")
      .Text(96, "\r")
      .Text(96, "endet so\r")
      .Meta(0, 0x06, "Refrain")
      .Lyric(96, "Hal")
      .Lyric(48, "lo ")
      .Lyric(48, "Gr\xfc\xdf")  // Windows-1252, as karaoke files hold it
      .EndOfTrack();
  return SmfBuilder(1, 96).AddTrack(track).Build();
}

// Runs a test in a fresh empty current directory and returns to the build folder afterwards.
struct ScratchCurrentDir {
  // Dir is already constructed when the body runs, although it is declared last. The destructor
  // body leaves the folder before QTemporaryDir removes it, since some platforms refuse to delete
  // the current directory. Declare this object first in a test, so that it outlives the window.
  ScratchCurrentDir() { QDir::setCurrent(Dir.path()); }
  ~ScratchCurrentDir() { QDir::setCurrent(ZELBRIN_BINARY_DIR); }
  QString File(const QString& name) const { return Dir.filePath(name); }
  QTemporaryDir Dir;
};

// Keeps a form together with the song it shows. The frames hold pointers into the song's
// MyTextList, so Song must stay declared before Form: members are destroyed in reverse order, and
// the form goes first.
struct Window {
  std::unique_ptr<TSMF> Song;
  std::unique_ptr<TEditForm> Form;
};

// Takes over the song and the form. Returning or moving the result is harmless to the form's
// pointers, because the TSMF stays at its heap address. Each test creates its MessageRecorder
// before calling this, so that beeps and messages from showing the window are counted.
Window Open(std::unique_ptr<TSMF> song, int ppi = 96) {
  Window window{std::move(song), nullptr};
  window.Form.reset(ShowTextListsWindow(window.Song.get(), ppi));
  return window;
}

}  // namespace

// Qt Test runs every private slot as a test of its own. Each one builds its own song and window,
// so none depends on what another left behind.
class TextWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void tabsTitlesAndRows();
  void lyricsListedFromTheFirstNodeWhereverTheCursorStands();
  void rowHeightFollowsThePixelDensity();
  void saveWritesLyricsAndTexts();
  void saveGoesWhereTheUserChooses();
  void saveOnMarkerAndCueTabsWritesNothing();
  void saveReportsAFileThatCannotBeCreated();
  void showBeepsAndClicksOnlyBeep();
  void activationBringsTheLyricsTabToTheFront();
  void narrowingKeepsTheGridWide();
  void longTimesAreNotCut();
  void withoutSongNoWindow();
};

void TextWindowTest::tabsTitlesAndRows() {
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong()));
  TEditForm& form = *w.Form;
  QVERIFY(form.isVisible());
  QCOMPARE(form.windowTitle(), QString("Edit Window"));
  // Without a parent no other Qt object deletes the form, which leaves the unique_ptr in Window as
  // its only owner.
  QCOMPARE(form.parent(), nullptr);
  const QStringList captions{"Lyrics", "Text", "Markertext", "Cuepoint-Text"};
  const QStringList titles{"Lyrik", "Text", "", ""};
  // Expected headings of column 3, in tab order like the other arrays here.
  const uint8_t kinds[] = {5, 1, 6, 7};
  // The list kinds are the MIDI meta event types: 5 lyric, 1 text, 6 marker, 7 cue point. Tab
  // order therefore differs from numeric order.
  TTextFrame1* frames[] = {form.TextFrame1_1, form.TextFrame1_2, form.TextFrame1_3, form.TextFrame1_4};
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(form.PageControl1->tabText(i), captions[i]);
    QCOMPARE(form.PageControl1->widget(i), frames[i]);
    QCOMPARE(frames[i]->ListKind, kinds[i]);
    QCOMPARE(frames[i]->SourceList, &w.Song->MyTextList);
    QTableView* grid = frames[i]->TextGrid;
    QCOMPARE(Header(grid, 0), QString("Nr"));
    QCOMPARE(Header(grid, 1), QString("Ticks"));
    QCOMPARE(Header(grid, 2), QString("Time"));
    QCOMPARE(Header(grid, 3), titles[i]);
    QCOMPARE(grid->columnWidth(1), 80);
    QCOMPARE(frames[i]->ButtonSaveAsText->text(), QString("Liste als Text speichern"));
  }

  QTableView* texts = form.TextFrame1_2->TextGrid;
  QCOMPARE(texts->model()->rowCount(), 3);
  QCOMPARE(Cell(texts, 0, 0), QString("1"));
  QCOMPARE(Cell(texts, 0, 3), QString("Erste Zeile"));
  // Only a text that consists of nothing but a carriage return is replaced by the marker word; the
  // next row keeps its trailing "\r" unchanged.
  QCOMPARE(Cell(texts, 1, 3), QString("[RETURN]"));
  QCOMPARE(Cell(texts, 2, 3), QString("endet so\r"));
  QCOMPARE(Cell(texts, 2, 1), QString::fromStdString(FormatBarBeatTick(192, 96)));
  // Tick 192 at 96 ticks a quarter is two quarters. The song sets no tempo, so the MIDI default of
  // 500 ms a quarter applies: 2 * 500 = 1000 ms.
  QCOMPARE(Cell(texts, 2, 2), QString::fromStdString(FormatDuration(1000)));
  QCOMPARE(Cell(form.TextFrame1_3->TextGrid, 0, 3), QString("Refrain"));

  // No cue points: the title row and one empty row.
  QTableView* cues = form.TextFrame1_4->TextGrid;
  QCOMPARE(cues->model()->rowCount(), 1);
  for (int column = 0; column < 4; ++column) QVERIFY(Cell(cues, 0, column).isEmpty());
}

void TextWindowTest::lyricsListedFromTheFirstNodeWhereverTheCursorStands() {
  MessageRecorder recorder;
  auto song = SongFromBytes(TextSong());
  // A reference to the song's own pointer, not a copy: moving it below moves the cursor that the
  // window will find.
  R_TEXT_NODE*& lyrics = song->MyTextList.LyricChain;
  const int count = TTextList::CountNodes(lyrics);
  // Guards the two Next steps below, which need at least three nodes.
  QVERIFY(count >= 3);
  // The karaoke cursor halfway through the song.
  TTextList::FindFirst(lyrics);
  // Stays valid after the song is moved into Open, since only the unique_ptr changes hands and the
  // nodes stay where they are.
  R_TEXT_NODE* first = lyrics;
  lyrics = lyrics->Next->Next;
  Window w = Open(std::move(song));
  QTableView* grid = w.Form->TextFrame1_1->TextGrid;
  QCOMPARE(grid->model()->rowCount(), count);
  QCOMPARE(Cell(grid, 0, 0), QString("1"));
  QCOMPARE(Cell(grid, 0, 3), QString::fromStdString(first->Text));
  QCOMPARE(Cell(grid, count - 1, 0), QString::number(count));

  // A real karaoke file: every text of every chain, in chain order, converted.
  Window kar = Open(ExampleSong("alle-meine-entchen.kar"));
  QVERIFY(kar.Form != nullptr);
  TTextFrame1* frames[] = {kar.Form->TextFrame1_1, kar.Form->TextFrame1_2};
  R_TEXT_NODE* chains[] = {kar.Song->MyTextList.LyricChain, kar.Song->MyTextList.TextChain};
  int listed = 0;
  for (int i = 0; i < 2; ++i) {
    // A local copy, so rewinding it leaves the song's cursor alone. An empty chain ends the row
    // loop at once.
    R_TEXT_NODE* node = chains[i];
    TTextList::FindFirst(node);
    for (int row = 0; node != nullptr; node = node->Next, ++row, ++listed) {
      const QString text =
          node->Text == "\r" ? QString("[RETURN]") : QString::fromStdString(ConvertToUTF8(node->Text));
      QCOMPARE(Cell(frames[i]->TextGrid, row, 3), text);
    }
  }
  // Keeps the comparison from passing on empty chains. The melody alone has 27 syllables, so a
  // correctly read file gets past 20.
  QVERIFY(listed > 20);
}

void TextWindowTest::rowHeightFollowsThePixelDensity() {
  MessageRecorder recorder;
  // Pairs of pixel density and row height: 15 pixels at 96 ppi, scaled and rounded. 120 gives
  // 18.75, so 19; 144 gives 22.5, so 23.
  const int cases[][2] = {{96, 15}, {120, 19}, {144, 23}, {192, 30}};
  for (const auto& c : cases) {
    Window w = Open(SongFromBytes(TextSong()), c[0]);
    QCOMPARE(w.Form->TextFrame1_3->TextGrid->verticalHeader()->defaultSectionSize(), c[1]);
  }
}

void TextWindowTest::saveWritesLyricsAndTexts() {
  ScratchCurrentDir dir;
  QVERIFY(dir.Dir.isValid());
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong(), "/D/Lieder/mein.lied.kar"));
  // The dialog proposes the song's name in the current folder; taken as proposed.
  QStringList proposals;
  for (TTextFrame1* frame : {w.Form->TextFrame1_1, w.Form->TextFrame1_2})
    frame->ChooseExportFile = [&proposals](const QString& proposed) {
      proposals << proposed;
      return proposed;
    };

  QTest::mouseClick(w.Form->TextFrame1_1->ButtonSaveAsText, Qt::LeftButton);
  // The song's name is cut at its first dot, not its last: "mein.lied.kar" becomes "mein",
  // followed by the list's suffix. The song's own folder plays no part in the proposal.
  QCOMPARE(proposals.back(), dir.File("mein_Lyrik.txt"));
  QCOMPARE(recorder.Messages,
           std::vector<std::string>{
               "Der Text wurde als\r\"mein_Lyrik.txt\"\rim aktuellen Verzeichnis gespeichert."});
  QFile lyrics(dir.File("mein_Lyrik.txt"));
  QVERIFY(lyrics.open(QIODevice::ReadOnly));
  const QByteArray lyricText = lyrics.readAll();
  // The syllables "Hal", "lo " and "Gr\xfc\xdf" must come out joined, with the two Windows-1252
  // bytes turned into two-byte UTF-8 sequences.
  QVERIFY(lyricText.contains("Hallo Gr\xc3\xbc\xc3\x9f"));  // written as UTF-8

  QTest::mouseClick(w.Form->TextFrame1_2->ButtonSaveAsText, Qt::LeftButton);
  QCOMPARE(proposals.back(), dir.File("mein_Text.txt"));
  // The recorder keeps collecting, so the message from the lyrics export is still the first entry.
  QCOMPARE(recorder.Messages.size(), size_t{2});
  QCOMPARE(recorder.Messages.back(),
           std::string("Der Text wurde als\r\"mein_Text.txt\"\rim aktuellen Verzeichnis gespeichert."));
  QFile texts(dir.File("mein_Text.txt"));
  QVERIFY(texts.open(QIODevice::ReadOnly));
  QVERIFY(texts.readAll().contains("Erste Zeile"));
}

void TextWindowTest::saveGoesWhereTheUserChooses() {
  ScratchCurrentDir dir;
  QTemporaryDir elsewhere;
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong(), "/lieder/mein.kar"));
  TTextFrame1* frame = w.Form->TextFrame1_1;
  // Cancelled: nothing written, nothing said.
  frame->ChooseExportFile = [](const QString&) { return QString(); };
  QTest::mouseClick(frame->ButtonSaveAsText, Qt::LeftButton);
  QVERIFY(recorder.Messages.empty());
  QVERIFY(QDir(dir.Dir.path()).entryList(QDir::Files).isEmpty());
  // Another folder and name: the message names both.
  const QString target = elsewhere.filePath("Liedtext.txt");
  // The hook ignores the proposal. Capturing target by reference is fine because the click calls
  // the hook before target goes out of scope.
  frame->ChooseExportFile = [&target](const QString&) { return target; };
  QTest::mouseClick(frame->ButtonSaveAsText, Qt::LeftButton);
  QVERIFY(QFile::exists(target));
  // The scratch folder must stay empty, which shows that no second copy was written under the
  // proposed name.
  QVERIFY(QDir(dir.Dir.path()).entryList(QDir::Files).isEmpty());
  QCOMPARE(recorder.Messages, std::vector<std::string>{("Der Text wurde als\r\"Liedtext.txt\"\rim Ordner \"" +
                                                        elsewhere.path() + "\" gespeichert.")
                                                           .toStdString()});
}

void TextWindowTest::saveOnMarkerAndCueTabsWritesNothing() {
  ScratchCurrentDir dir;
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong(), "/lieder/mein.kar"));
  // ChooseExportFile is not replaced on these two frames, unlike in the other export tests.
  QTest::mouseClick(w.Form->TextFrame1_3->ButtonSaveAsText, Qt::LeftButton);
  QTest::mouseClick(w.Form->TextFrame1_4->ButtonSaveAsText, Qt::LeftButton);
  QVERIFY(recorder.Messages.empty());
  QVERIFY(QDir(dir.Dir.path()).entryList(QDir::Files).isEmpty());
}

void TextWindowTest::saveReportsAFileThatCannotBeCreated() {
  ScratchCurrentDir dir;
  // A folder in the way of the export file.
  QVERIFY(QDir(dir.Dir.path()).mkdir("mein_Lyrik.txt"));
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong(), "/lieder/mein.kar"));
  w.Form->TextFrame1_1->ChooseExportFile = [](const QString& proposed) { return proposed; };
  QTest::mouseClick(w.Form->TextFrame1_1->ButtonSaveAsText, Qt::LeftButton);
  // Comparing the whole list also rules out a success message after the error.
  QCOMPARE(recorder.Messages, std::vector<std::string>{"Error while FileCreate !"});
}

void TextWindowTest::showBeepsAndClicksOnlyBeep() {
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong()));
  QVERIFY(QTest::qWaitForWindowExposed(w.Form.get()));
  QCOMPARE(recorder.Beeps, 1);
  QTableView* grid = w.Form->TextFrame1_1->TextGrid;
  // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
  // grid itself.
  const QRect cell = grid->visualRect(grid->model()->index(1, 3));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QCOMPARE(recorder.Beeps, 2);
  // The click must not alter the cell; row 1 still holds the second syllable.
  QCOMPARE(Cell(grid, 1, 3), QString("lo "));
  QVERIFY(recorder.Messages.empty());
  // Shown again after closing: beeps again.
  w.Form->close();
  w.Form->show();
  QCOMPARE(recorder.Beeps, 3);
}

void TextWindowTest::activationBringsTheLyricsTabToTheFront() {
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong()));
  for (int tab : {1, 3}) {
    w.Form->PageControl1->setCurrentIndex(tab);
    // Sent directly, so the test does not depend on a window manager handing out focus. sendEvent
    // delivers before it returns and does not take ownership, which allows an event on the stack.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.Form.get(), &activate);
    QCOMPARE(w.Form->PageControl1->currentIndex(), 0);
  }
}

void TextWindowTest::narrowingKeepsTheGridWide() {
  MessageRecorder recorder;
  Window w = Open(SongFromBytes(TextSong()));
  QVERIFY(QTest::qWaitForWindowExposed(w.Form.get()));
  QTableView* grid = w.Form->TextFrame1_1->TextGrid;
  // Column 3 takes what the other three leave.
  QCOMPARE(grid->columnWidth(3), grid->viewport()->width() - 4 - grid->columnWidth(0) - grid->columnWidth(1) -
                                     grid->columnWidth(2));
  w.Form->resize(60, w.Form->height());
  QCoreApplication::processEvents();
  // Far wider than the 60 pixels asked for. The check is retried because layout changes may arrive
  // some event loop rounds after the resize.
  QTRY_VERIFY(grid->viewport()->width() >= 145);
}

void TextWindowTest::longTimesAreNotCut() {
  MessageRecorder recorder;
  // At 120 BPM and 96 ticks a quarter a second is 192 ticks: 10.5 s, then past an hour.
  TrackBuilder track;
  // The ticks are 2016 and 2016 + 714240 = 716256. Divided by 192 that is 10.5 s and 3730.5 s, or
  // 1 h 2 min 10.5 s.
  track.Lyric(2016, "Hal").Lyric(714240, "lo").EndOfTrack();
  Window w = Open(SongFromBytes(SmfBuilder(1, 96).AddTrack(track).Build()));
  QTableView* grid = w.Form->TextFrame1_1->TextGrid;
  QCOMPARE(grid->model()->rowCount(), 3);  // the title, then the syllables
  const QFontMetrics metrics(grid->font());
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    const QString time = Cell(grid, row, 2);
    // Measured with the grid's own font, leaving 6 pixels beyond the text, so the check holds
    // whichever font the platform supplies.
    QVERIFY2(metrics.horizontalAdvance(time) + 6 <= grid->columnWidth(2), qPrintable(time));
  }
  QVERIFY2(Cell(grid, 1, 2).contains("1h  ") || Cell(grid, 2, 2).contains("1h  "),
           qPrintable(Cell(grid, 1, 2)));
  // The text column still takes the rest.
  QVERIFY(QTest::qWaitForWindowExposed(w.Form.get()));
  QCOMPARE(grid->columnWidth(3), grid->viewport()->width() - 4 - grid->columnWidth(0) - grid->columnWidth(1) -
                                     grid->columnWidth(2));
}

// A null song yields a null form instead of an empty window, so callers must check the result
// before using it.
void TextWindowTest::withoutSongNoWindow() {
  QCOMPARE(ShowTextListsWindow(nullptr, 96), nullptr);
}

// Supplies main with a QApplication, which widgets require. The moc include has to follow because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TextWindowTest)
#include "tst_TextWindow.moc"
