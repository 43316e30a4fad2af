// The event list window: descriptions, the four grids, the filter and the opening rules.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "WindowTestSupport.h"
#include "song/MidiNames.h"
#include "song/SysExlist.h"
#include "song/TickTime.h"
#include "windows/EventDescription.h"
#include "windows/EventListModels.h"
#include "windows/EventWin.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {

// Reads the display text through the model, not the view, so a cell scrolled out of sight can be
// checked too. An index outside the model yields an empty string, just like a blank cell, which is
// why the tests check rowCount separately.
QString Cell(QTableView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

QString Header(QTableView* grid, int column) {
  return grid->model()->headerData(column, Qt::Horizontal).toString();
}

// Builds the packed form of a channel message: status in the low byte, then the first and second
// data byte above it. Pack(0xB2, 7, 100) gives 0x006407B2, and the top byte stays 0.
uint32_t Pack(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
  return status | uint32_t{data1} << 8 | uint32_t{data2} << 16;
}

// Ten tracks: a conductor track with tempo, time signatures and a SysEx message, empty tracks,
// a melody on track 3 and drums on track 10.
Bytes TenTrackSong() {
  // 480 ticks per quarter note; the times expected in the tests follow from this and the tempo.
  // The first argument of each builder call below is the distance in ticks from the previous
  // event, not an absolute position.
  SmfBuilder file(1, 480);
  TrackBuilder conductor;
  conductor.TrackName(0, "Dirigent")
      .Tempo(0, 600000)
      .TimeSig(0, 4, 2, 24, 8)
      .SysEx(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})
      .Tempo(1920, 400000)
      .TimeSig(0, 6, 3, 24, 8)
      .EndOfTrack();
  file.AddTrack(conductor);
  TrackBuilder empty;
  empty.TrackName(0, "Leer").EndOfTrack();
  file.AddTrack(empty);
  TrackBuilder melody;
  // Absolute ticks are 0, 0, 0, 240, 480 and 480. The two notes let the filter test tell note
  // messages from the controller, program and pitch wheel messages between them.
  melody.TrackName(0, "Melodie")
      .Event(0, 0xB2, 7, 100)
      .Program(0, 2, 0)
      .NoteOn(0, 2, 60, 90)
      .Event(240, 0xE2, 0x00, 0x40)
      .NoteOff(240, 2, 60)
      .NoteOn(0, 2, 35, 100)
      .EndOfTrack();
  file.AddTrack(melody);
  // Six tracks with nothing but an end marker fill places 4 to 9, so that the drums land on track
  // 10.
  for (int n = 4; n <= 9; ++n) file.AddTrack(TrackBuilder().EndOfTrack());
  TrackBuilder drums;
  // Channel index 9 is MIDI channel 10. The three events cover a named drum, a note below the
  // named range and a note on with velocity 0.
  drums.NoteOn(0, 9, 35, 100).NoteOn(10, 9, 20, 100).NoteOn(10, 9, 35, 0).EndOfTrack();
  file.AddTrack(drums);
  return file.Build();
}

}  // namespace

// Each private slot is one test run by Qt Test, except descriptions_data, which by its suffix
// supplies the rows for descriptions. The class has no fields: every test builds its own song, so
// none depends on the order of the others.
class EventWinTest : public QObject {
  Q_OBJECT

 private slots:
  void descriptions_data();
  void descriptions();
  void eventGridColumns();
  void drumNamesOnTrackTenOnly();
  void filterKeepsRowsAndEmptiesOthers();
  void tempoSysExAndTimeSignatureGrids();
  void trackWithOnlyEndMarker();
  void everyEventOfABigTrackIsListed();
  void tracksBeyond255AreListed();
  void gridClickOnlyBeeps();
  void openingRules();
  void damagedCountReadsNoFurtherThanTheStore();
};

void EventWinTest::descriptions_data() {
  QTest::addColumn<uint32_t>("message");
  QTest::addColumn<int>("track");
  QTest::addColumn<QString>("text");
  // The row name shows up in the failure output. Expected texts are UTF-8 and are converted here,
  // so the table can use plain literals.
  const auto row = [](const char* name, uint32_t message, int track, const char* text) {
    QTest::newRow(name) << message << track << QString::fromUtf8(text);
  };
  // 0x45 has its top bit clear, so it cannot be a status byte.
  row("data byte", Pack(0x45, 1, 2), 1, "# ERROR - no Status-Byte found #");
  row("note off", Pack(0x83, 60, 64), 1, "Note-Off 60");
  row("note on velocity 0", Pack(0x90, 60, 0), 1, "implicit Note-Off");
  // Velocity 0 is decided before the drum name is looked up, so even a drum on track 10 reads as a
  // note off.
  row("drum velocity 0", Pack(0x99, 35, 0), 10, "implicit Note-Off");
  row("drum note", Pack(0x99, 35, 100), 10, "Acoustic Bass Drum (35)  Velo 100");
  // 87 is the last note with a drum name and 88 the first without. The expected name comes from
  // the same table, so this row checks the range and the layout, not the wording.
  const std::string highest = DrumNoteName(87) + " (87)  Velo 1";
  row("drum note 87", Pack(0x99, 87, 1), 10, highest.c_str());
  row("drum below range", Pack(0x99, 20, 100), 10, "(Drum Note out of Range for GM)");
  row("drum above range", Pack(0x99, 88, 100), 10, "(Drum Note out of Range for GM)");
  // The track number chooses the drum names, not the channel: the message of the "drum note" row
  // gets the plain note text on track 3.
  row("channel 10 on track 3", Pack(0x99, 35, 100), 3, "Note-On 35   Velo 100");
  row("poly aftertouch", Pack(0xA1, 60, 80), 1, "Poly Aftertouch60   Druck 80");
  row("volume", Pack(0xB0, 7, 100), 1, "Volume MSB 100");
  row("bank lsb", Pack(0xB0, 32, 1), 1, "Bank LSB 1");
  // The low-byte controllers lie 32 above their high-byte partners: panorama 10 becomes 42,
  // expression 11 becomes 43.
  row("panorama lsb", Pack(0xB0, 42, 5), 1, "Panorama LSB 5");
  row("expression lsb", Pack(0xB0, 43, 6), 1, "Expression LSB 6");
  row("sustain", Pack(0xB0, 64, 127), 1, "Sustain #1  127");
  // Numbered controllers count from 1 within their group: sound controllers start at 70, so 79 is
  // #10; effect depths start at 91, so 95 is #5.
  row("sound ctrl 10", Pack(0xB0, 79, 3), 1, "Sound Ctrl #10  3");
  row("effect depth 5", Pack(0xB0, 95, 0), 1, "Effect Depth #5  0");
  row("all sound off", Pack(0xB0, 120, 0), 1, "All Sound Off");
  row("reset controllers", Pack(0xB0, 121, 0), 1, "Reset All Controllers");
  row("all notes off", Pack(0xBF, 123, 0), 1, "All Notes Off");
  row("unlisted controller", Pack(0xB0, 3, 5), 1, "Control Change  $03  5");
  row("unlisted controller 122", Pack(0xB0, 122, 127), 1, "Control Change  $7A  127");
  // Programs are shown from 1, so the stored 0 to 127 reads as 1 to 128.
  row("program 0", Pack(0xC0, 0), 1, "Program Change 1");
  row("program 127", Pack(0xC5, 127), 1, "Program Change 128");
  row("channel aftertouch", Pack(0xD0, 64), 1, "Channel-Aftertouch 64");
  row("pitch wheel", Pack(0xE0, 0, 64), 1, "Pitch-wheel  LSB 0   MSB 64");
  // A tempo is stored with 0xF0 in the low byte and the microseconds per quarter note in the upper
  // 24 bits. 60,000,000 / 500,000 gives 120 BPM.
  row("tempo", 0xF0 | 500000u << 8, 1, "Tempo-Event: 120 BPM");
  row("time code", Pack(0xF1, 3), 1, "MIDI time code");
  row("song position", Pack(0xF2, 0x34, 0x12), 1, "MIDI Song Position  4660");
  row("song number", Pack(0xF3, 5), 1, "MIDI Song Number5");
  row("undefined f4", Pack(0xF4), 1, "# ERROR - Event not specified #");
  row("undefined f5", Pack(0xF5), 1, "# ERROR - Event not specified #");
  row("tune request", Pack(0xF6), 1, "Tune request");
  row("eox", Pack(0xF7), 1, "# ERROR - unexpected EOX #");
  row("clock", Pack(0xF8), 1, "** Real Time Message **");
  row("active sensing", Pack(0xFE), 1, "** Real Time Message **");
  row("reset", Pack(0xFF), 1, "** Real Time Message **");
}

void EventWinTest::descriptions() {
  QFETCH(uint32_t, message);
  QFETCH(int, track);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(EventDescription(message, track)), text);
}

void EventWinTest::eventGridColumns() {
  // Created before the form so that messages given during construction and showing are caught as
  // well.
  MessageRecorder recorder;
  auto song = SongFromBytes(TenTrackSong());
  TEventForm form(*song);
  form.show();
  QVERIFY(recorder.Messages.empty());
  QCOMPARE(form.width(), 692);
  QCOMPARE(form.windowTitle(), QString("Event-Liste"));
  QCOMPARE(form.PageControl->currentIndex(), 0);
  QCOMPARE(form.UpDown1->maximum(), 10);
  QCOMPARE(form.Label2->text(), QString("Dirigent"));

  // Changing the spin box value is what switches the list to another track; no further call is
  // needed.
  form.UpDown1->setValue(3);
  QTableView* grid = form.EventGrid;
  const QStringList headers{"Nr",          "Ticks",       "Time",     "Event",
                            "status byte", "note number", "velocity", "Eigenschaften"};
  for (int c = 0; c < headers.size(); ++c) QCOMPARE(Header(grid, c), headers[c]);
  QCOMPARE(form.LabelTrackNo->text(), QString("Spur Nr. 3"));
  QCOMPARE(form.Label2->text(), QString("Melodie"));
  // Only the six channel messages count; the track name and the end marker get no row.
  QCOMPARE(grid->model()->rowCount(), 6);
  QCOMPARE(grid->columnWidth(7), 200);
  // Every title fits its column in the desktop's font; the designed widths are the least.
  for (QTableView* g : {form.EventGrid, form.TempoGrid, form.SysExGrid, form.TaktartGrid}) {
    const QFontMetrics metrics(g->horizontalHeader()->font());
    for (int c = 0; c < g->model()->columnCount(); ++c)
      QVERIFY2(g->columnWidth(c) > metrics.horizontalAdvance(Header(g, c)) + 2, qPrintable(Header(g, c)));
  }
  QVERIFY(form.EventGrid->columnWidth(0) >= 32);
  // Volume, program change, note on, pitch wheel at one beat (tempo 600000: 600 ms), note off, note on.
  QCOMPARE(Cell(grid, 0, 0), QString("1"));
  // The packed message as one hexadecimal number, so the status byte comes last: 00, 64
  // (velocity), 07 (controller), B2. The next three columns show the same bytes singly, status
  // first.
  QCOMPARE(Cell(grid, 0, 3), QString("$006407B2"));
  QCOMPARE(Cell(grid, 0, 4), QString("B2"));
  QCOMPARE(Cell(grid, 0, 5), QString("07"));
  QCOMPARE(Cell(grid, 0, 6), QString("64"));
  QCOMPARE(Cell(grid, 0, 7), QString("Volume MSB 100"));
  QCOMPARE(Cell(grid, 1, 7), QString("Program Change 1"));
  QCOMPARE(Cell(grid, 3, 1), QString::fromStdString(FormatBarBeatTick(240, 480)));
  // 240 of 480 ticks is half a quarter note; at 600 ms per quarter that is 300 ms.
  QCOMPARE(Cell(grid, 3, 2), QString::fromStdString(FormatDuration(300)));
  QCOMPARE(Cell(grid, 3, 7), QString("Pitch-wheel  LSB 0   MSB 64"));
  QCOMPARE(Cell(grid, 5, 7), QString("Note-On 35   Velo 100"));
}

void EventWinTest::drumNamesOnTrackTenOnly() {
  MessageRecorder recorder;
  auto song = SongFromBytes(TenTrackSong());
  TEventForm form(*song);
  form.show();
  form.UpDown1->setValue(10);
  QTableView* grid = form.EventGrid;
  QCOMPARE(Cell(grid, 0, 7), QString("Acoustic Bass Drum (35)  Velo 100"));
  QCOMPARE(Cell(grid, 1, 7), QString("(Drum Note out of Range for GM)"));
  QCOMPARE(Cell(grid, 2, 7), QString("implicit Note-Off"));
  // Back on track 3, note 35 must lose its drum name again, so the track number has to follow the
  // selection.
  form.UpDown1->setValue(3);
  QCOMPARE(Cell(grid, 5, 7), QString("Note-On 35   Velo 100"));
}

void EventWinTest::filterKeepsRowsAndEmptiesOthers() {
  MessageRecorder recorder;
  auto song = SongFromBytes(TenTrackSong());
  TEventForm form(*song);
  form.show();
  form.UpDown1->setValue(3);
  QTableView* grid = form.EventGrid;
  QVERIFY(!form.OnlyNotes->isChecked());
  QTest::mouseClick(form.OnlyNotes, Qt::LeftButton);
  QVERIFY(form.OnlyNotes->isChecked());
  // Filtering blanks rows but removes none, so row numbers still match positions in the track.
  QCOMPARE(grid->model()->rowCount(), 6);
  QCOMPARE(grid->columnWidth(6), 200);
  // Rows 2, 4 and 5 are note on, note off and note on; the other three must be blank in all eight
  // columns.
  const bool shown[] = {false, false, true, false, true, true};
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 8; ++column) QCOMPARE(Cell(grid, row, column).isEmpty(), !shown[row]);
  QCOMPARE(Cell(grid, 2, 0), QString("3"));
  QCOMPARE(Cell(grid, 4, 7), QString("Note-Off 60"));

  // The filter stays when another track is chosen, and goes again with the check box.
  form.UpDown1->setValue(1);
  // The detour over track 1 is needed because setting a spin box to the value it already has emits
  // no change.
  form.UpDown1->setValue(3);
  QVERIFY(Cell(grid, 0, 7).isEmpty());
  QTest::mouseClick(form.OnlyNotes, Qt::LeftButton);
  QCOMPARE(Cell(grid, 0, 7), QString("Volume MSB 100"));
}

void EventWinTest::tempoSysExAndTimeSignatureGrids() {
  MessageRecorder recorder;
  auto song = SongFromBytes(TenTrackSong());
  TEventForm form(*song);
  form.show();

  QTableView* tempo = form.TempoGrid;
  QCOMPARE(Header(tempo, 7), QString("Eigenschaften"));
  QCOMPARE(form.NumTempoMessagesNew->text(), QString::number(tempo->model()->rowCount()));
  // The checks count back from the end, so they hold however many tempo rows come before the
  // song's own two.
  const int last = tempo->model()->rowCount() - 1;
  QCOMPARE(Cell(tempo, last - 1, 3), QString("$000927C0"));  // 600000
  // The three byte columns run from low to high: 600000 is 0x0927C0, shown as C0, 27, 09.
  QCOMPARE(Cell(tempo, last - 1, 4), QString("C0"));
  QCOMPARE(Cell(tempo, last - 1, 5), QString("27"));
  QCOMPARE(Cell(tempo, last - 1, 6), QString("09"));
  QCOMPARE(Cell(tempo, last - 1, 7), QString("Tempo-Event: 100 BPM"));
  QCOMPARE(Cell(tempo, last, 0), QString::number(last + 1));
  QCOMPARE(Cell(tempo, last, 1), QString::fromStdString(FormatBarBeatTick(1920, 480)));
  // The first 1920 ticks are four quarters at 600 ms, so 2400 ms; the new tempo only counts from
  // here on.
  QCOMPARE(Cell(tempo, last, 2), QString::fromStdString(FormatDuration(2400)));
  QCOMPARE(Cell(tempo, last, 7), QString("Tempo-Event: 150 BPM"));

  QTableView* sysEx = form.SysExGrid;
  QCOMPARE(form.NumSysExMessages->text(), QString("1"));
  QCOMPARE(sysEx->model()->columnCount(), 5);
  QCOMPARE(Header(sysEx, 3), QString("SysEx Data"));
  QCOMPARE(Header(sysEx, 4), QString("SysEx from Company"));
  QCOMPARE(sysEx->model()->rowCount(), 1);
  const R_SYSEX_NODE* node = song->MySysExList.SysExChain;
  QVERIFY(node != nullptr);
  QCOMPARE(Cell(sysEx, 0, 3), QString::fromStdString(SysExToHex(node->Data, node->Size)));
  QVERIFY(Cell(sysEx, 0, 3).startsWith("$F0 41 10 42"));
  // The argument is the first four bytes of the message, F0 41 10 42, packed with the first one
  // lowest; 41 is the manufacturer.
  QCOMPARE(Cell(sysEx, 0, 4), "$41 = " + QString::fromStdString(SysExManufacturerName(0x421041F0)));

  QTableView* taktart = form.TaktartGrid;
  QCOMPARE(form.NumTaktartMessages->text(), QString("2"));
  QCOMPARE(Header(taktart, 3), QString("Event"));
  QCOMPARE(Header(taktart, 4), QString());
  // The four data bytes in hexadecimal. The second is a power of two: 2 means quarters (4/4), and
  // 3 in the next signature means eighths (6/8).
  QCOMPARE(Cell(taktart, 0, 3), QString("$ 04 02 18 08 "));
  QCOMPARE(Cell(taktart, 0, 4), QString("4/4"));
  QCOMPARE(Cell(taktart, 1, 4), QString("6/8"));
  // The second signature has distance 0 from the tempo change before it, so it shares tick 1920.
  QCOMPARE(Cell(taktart, 1, 1), QString::fromStdString(FormatBarBeatTick(1920, 480)));
}

void EventWinTest::trackWithOnlyEndMarker() {
  MessageRecorder recorder;
  auto song = SongFromBytes(TenTrackSong());
  TEventForm form(*song);
  form.show();
  form.UpDown1->setValue(2);
  QCOMPARE(form.LabelTrackNo->text(), QString("Spur Nr. 2"));
  QCOMPARE(form.Label2->text(), QString("Leer"));
  // A track without channel messages still shows one row, entirely blank, and gives no message.
  QCOMPARE(form.EventGrid->model()->rowCount(), 1);
  for (int column = 0; column < 8; ++column) QVERIFY(Cell(form.EventGrid, 0, column).isEmpty());
  QVERIFY(recorder.Messages.empty());
}

void EventWinTest::everyEventOfABigTrackIsListed() {
  // More events than a 16-bit counter holds.
  TrackBuilder track;
  // 35000 pairs make 70000 events, beyond the 65535 a 16-bit counter reaches.
  for (int i = 0; i < 35000; ++i) track.NoteOn(1, 0, 60, 100).NoteOff(1, 0, 60);
  auto song = SongFromBytes(SmfBuilder(1, 96).AddTrack(track.EndOfTrack()).Build());
  QCOMPARE(song->Tracks[1].NumMIDImessages, 70000u);
  MessageRecorder recorder;
  TEventForm form(*song);
  form.show();
  QTableView* grid = form.EventGrid;
  QCOMPARE(grid->model()->rowCount(), 70000);
  // A count wrapped at 16 bits would leave 70000 - 65536 = 4464 rows, so index 4464 is the first
  // that would be lost.
  QCOMPARE(Cell(grid, 4464, 0), QString("4465"));
  QCOMPARE(Cell(grid, 69999, 0), QString("70000"));
  QCOMPARE(Cell(grid, 69999, 7), QString("Note-Off 60"));
  grid->scrollToBottom();
  QVERIFY(recorder.Messages.empty());
}

void EventWinTest::tracksBeyond255AreListed() {
  SmfBuilder file(1, 480);
  for (int n = 1; n <= 300; ++n) {
    TrackBuilder track;
    // Each track has its own name, so a number cut to 8 bits would show: 300 would become 44 and
    // give "Spur 44".
    track.TrackName(0, "Spur " + std::to_string(n)).NoteOn(static_cast<uint32_t>(n), 0, 60, 90).EndOfTrack();
    file.AddTrack(track);
  }
  auto song = SongFromBytes(file.Build());
  MessageRecorder recorder;
  TEventForm form(*song);
  form.show();
  QCOMPARE(form.UpDown1->maximum(), 300);
  form.UpDown1->setValue(300);
  QCOMPARE(form.LabelTrackNo->text(), QString("Spur Nr. 300"));
  QCOMPARE(form.Label2->text(), QString("Spur 300"));
  QCOMPARE(form.EventGrid->model()->rowCount(), 1);
  QVERIFY(recorder.Messages.empty());
}

void EventWinTest::gridClickOnlyBeeps() {
  MessageRecorder recorder;
  auto song = SongFromBytes(TenTrackSong());
  TEventForm form(*song);
  form.show();
  // The cell positions used for the clicks are only reliable once the window is laid out and on
  // screen.
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  for (QTableView* grid : {form.EventGrid, form.TempoGrid, form.SysExGrid, form.TaktartGrid}) {
    // A grid on a hidden tab cannot be clicked properly, so its page, the grid's parent, is
    // brought to the front first.
    form.PageControl->setCurrentWidget(grid->parentWidget());
    const int before = recorder.Beeps;
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    // visualRect is in viewport coordinates, so the click has to go to the viewport and not to the
    // grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(recorder.Beeps, before + 1);
  }
  QCOMPARE(form.UpDown1->value(), 1);
  QVERIFY(recorder.Messages.empty());
}

void EventWinTest::openingRules() {
  MessageRecorder recorder;
  // No song means no window and no message, unlike a song whose track 1 has no storage.
  QCOMPARE(ShowEventWindow(nullptr, "MIDI-Event-Liste"), nullptr);
  QVERIFY(recorder.Messages.empty());

  // A header that announces no track leaves track 1 without storage.
  SmfBuilder noTracks(1, 96);
  noTracks.DeclaredTracks(0);
  auto empty = SongFromBytes(noTracks.Build());
  QCOMPARE(ShowEventWindow(empty.get(), "MIDI-Event-Liste"), nullptr);
  QCOMPARE(recorder.Messages, std::vector<std::string>{"Dieser Track enthält keine Events."});

  auto song = SongFromBytes(TenTrackSong());
  // The returned form has no parent, as checked below, so the test owns it. Declared after the
  // song, it is destroyed first.
  std::unique_ptr<TEventForm> form(ShowEventWindow(song.get(), "MIDI-Event-Liste"));
  QVERIFY(form != nullptr);
  QVERIFY(form->isVisible());
  QCOMPARE(form->windowTitle(), QString("MIDI-Event-Liste"));
  QCOMPARE(form->parent(), nullptr);

  // Shown again: the track-1 list and the first tab, the chosen track number kept.
  form->UpDown1->setValue(3);
  form->PageControl->setCurrentIndex(2);
  // Closing only hides the form; the same object is shown again below.
  form->close();
  QVERIFY(!form->isVisible());
  form->show();
  QCOMPARE(form->PageControl->currentIndex(), 0);
  QCOMPARE(form->UpDown1->value(), 3);
  // The spin box still says 3 while the label and the list are back on track 1.
  QCOMPARE(form->LabelTrackNo->text(), QString("Spur Nr. 1"));
  QCOMPARE(Cell(form->EventGrid, 0, 7), QString());  // track 1 stores no channel events
  // Still only the message from the song without tracks; opening and reopening this one added
  // none.
  QCOMPARE(recorder.Messages.size(), size_t{1});
}

void EventWinTest::damagedCountReadsNoFurtherThanTheStore() {
  auto song = SongFromBytes(TenTrackSong());
  // A reference, so the changed count below really stands in the song.
  R_ONE_TRACK& track = song->Tracks[3];
  const uint32_t saved = track.NumMIDImessages;
  track.NumMIDImessages = 0xFFFFFFF0;
  // The number of entries must be limited by the memory the track holds, at 12 bytes per event,
  // not by the count it claims.
  QCOMPARE(StoredEntries<R_MIDI_EVENT>(track), track.MemSize / 12);
  // Put back before the song is destroyed, so that nothing later works with the false count.
  track.NumMIDImessages = saved;
}

// Supplies main with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(EventWinTest)
#include "tst_EventWin.moc"
