#pragma once
// The event list window: a track's stored MIDI events with their meaning, the tempo map, the SysEx
// messages and the time signatures of a song.
//
// How the main window uses it (keep the pointer in a QPointer<TEventForm> EventForm):
//   menu "Midi-Event-Liste":  if (EventForm) { EventForm->show(); EventForm->raise(); }
//                             else EventForm = ShowEventWindow(CurrentSong, "MIDI-Event-Liste");
//   after every successful load and when the main window closes:  delete EventForm;
// The window has no parent (it belongs to the application) and closing it only hides it. It keeps
// its own copy of what it lists, so a song that is cleared or reloaded while it exists is never
// read through it; it does keep a reference to the song to list another track, so it must be
// destroyed before the song object is.
// Messages and beeps go through ShowMessage and MessageBeep (song/Messages.h).
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace zelbrin {

class TSMF;
class EventListModel;
class TempoListModel;
class SysExListModel;
class TaktartListModel;

class TEventForm : public QWidget {
  Q_OBJECT
 public:
  explicit TEventForm(const TSMF& song, QWidget* parent = nullptr);
  ~TEventForm() override;

  /// Lists the events of track 1..NumTracks.
  void FillEventList(int track);
  void FillTempoList();
  void FillSysExList();
  void FillTaktartList();

  // The parts, for the main window's and the tests' use.
  QTabWidget* PageControl = nullptr;
  QLabel* LabelTrackNo = nullptr;  // "Spur Nr."
  QSpinBox* UpDown1 = nullptr;
  QLabel* Label2 = nullptr;
  QCheckBox* OnlyNotes = nullptr;  // the one item of CheckGroupEvents
  QTableView* EventGrid = nullptr;
  QTableView* TempoGrid = nullptr;
  QTableView* SysExGrid = nullptr;
  QTableView* TaktartGrid = nullptr;
  QLineEdit* NumTempoMessagesNew = nullptr;
  QLineEdit* NumSysExMessages = nullptr;
  QLineEdit* NumTaktartMessages = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void UpDown1Click();
  void CheckGroupEventsItemClick();
  void GridClick();
  void PlaceWindow();

  const TSMF& song_;
  EventListModel* events_ = nullptr;
  TempoListModel* tempos_ = nullptr;
  SysExListModel* sysEx_ = nullptr;
  TaktartListModel* taktart_ = nullptr;
};

/// Opens the event list of song (nothing when song is nullptr; the message "Dieser Track enthält
/// keine Events." and no window when its track 1 has no event storage). The window is shown and
/// carries caption; the caller owns it.
TEventForm* ShowEventWindow(const TSMF* song, const QString& caption);

}  // namespace zelbrin
