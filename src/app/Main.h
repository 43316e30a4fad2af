#pragma once
// The main window: track view, karaoke panel, transport controls, menu, status bar; it owns the
// engine and reacts to its notifications.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/ImageButton.h"
#include "app/WindowPoster.h"
#include "display/KaraokePanel.h"
#include "display/LyricLines.h"
#include "display/SizeablePanels.h"
#include "engine/MidiEngine.h"

namespace zelbrin {

class TEditForm;
class TEventForm;
class THelpForm;
class TPlaylistForm;
class TStresstestForm;

/// What the window is built with; the program passes its defaults, tests their own ports.
struct TMainFormSetup {
  std::unique_ptr<MidiSystem> System;  // nullptr: the system's real ports
  QString SettingsPath;                // empty: SettingsFilePath()
  std::vector<std::string> Arguments;  // the command line, argument 0 the program
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(TMainFormSetup setup);
  ~TMainForm() override;

  // ---- start-up and shutdown ----
  /// True once the ports are listed, a port chosen and the command-line file handed to LoadFile.
  bool StartupDone() const { return startupDone; }
  void UniqueInstance1OtherInstance(const QStringList& parameters);
  void GlobalExceptionHandler(const QString& message);

  // ---- file loading ----
  int32_t LoadFile(const std::string& name);
  void MenuOpenFileClick();
  void FormDropFiles(const QStringList& fileNames);
  void ResetSongDisplay();
  /// The loaded song in the window: its texts, the track view, and playback unless a stress run
  /// is on; the second half of LoadFile.
  void ShowLoadedSong();

  // ---- transport ----
  void PlayBtnClick();
  void StopBtnClick();
  void PausePlayback();
  void StopPlayback();
  void SetPlayButtonState(bool showPlaying);
  void ImgButtonPLAYMouseDown();
  void ImgButtonSTOPMouseDown();
  void LoopBtnClick();
  /// A click x pixels from the left of the progress bar.
  void ProgressBarMouseDown(int x);
  void SpinEditTransposeChange(int value);
  void SpinEditMidiInputChange(int value);
  void MIDIoutComboBoxSelect(int index);
  void TimerFunction();
  /// A notification from the engine, on the user-interface thread.
  void HandleNotification(const Notification& n);
  void ShowCapsLabels();
  void ClearLyricLines();

  // ---- sub-windows (filled in by the windows that later land) ----
  void OpenLyricListClick();
  void OpenEventListClick();
  void OpenPlaylistClick();
  void MenuItem1Click();
  void Info();
  void RunStressTest();
  /// The stress run over folder, from the progress window to the final message.
  void RunStressTestOn(const std::string& folder);
  /// Where the stress reports go: the settings file's folder, with its trailing '/'.
  std::string ReportFolder() const;
  void CloseSubWindows();

  // ---- auto-play through the playlist ----
  void BtnAutoPlayListClick();
  void StartAutoPlay();
  void StopAutoPlay();
  void AutoPlayNext();

  /// Advances the lyric lines to Elapsed; true when the lyric cursor stands on the last node.
  bool StepLyrics();

  /// Text of status-bar section i (0..4).
  QString StatusText(int i) const { return StatusPanels[static_cast<size_t>(i)]->text(); }
  /// The input lamp's colour, red in the low byte; 0x20000000 is the control's default colour.
  int32_t InputLedColor() const { return ledColor; }
  TMidiEngine& MidiEngine() { return *engine; }
  WindowPoster& Notifications() { return *poster; }

  // Controls and state, named as the program's parts know them.
  QScrollArea* TrackScrollBox = nullptr;
  QWidget* TrackContent = nullptr;
  QSplitter* Splitter1 = nullptr;
  QSplitter* Splitter3 = nullptr;
  QWidget* PanelForTrackInfo = nullptr;
  QWidget* PanelForClips = nullptr;
  QWidget* BottomPanel = nullptr;
  TTrackManagerPanel* TrackView = nullptr;
  TKaraokePanel* KaraokeView = nullptr;
  QWidget* TransportPanel = nullptr;
  ImageButton* ImgButtonSTOP = nullptr;
  ImageButton* ImgButtonPLAY = nullptr;
  QToolButton* LoopBtn = nullptr;
  QToolButton* BtnAutoPlayList = nullptr;
  QLabel* LabelTranspose = nullptr;
  QSpinBox* SpinEditTranspose = nullptr;
  QLabel* LabelInput = nullptr;
  QFrame* PanelInputLED = nullptr;
  QSpinBox* SpinEditMidiInput = nullptr;
  QComboBox* MIDIoutComboBox = nullptr;
  QFrame* InfoPanel = nullptr;
  QLabel* LabelCopyright = nullptr;
  QFrame* PanelMIDIinfo = nullptr;
  std::array<QLabel*, 9> LabelMIDIinfo{};
  QProgressBar* ProgressBar = nullptr;
  QWidget* StatusBar = nullptr;
  std::array<QLabel*, 5> StatusPanels{};
  QTimer* Timer1 = nullptr;
  QAction* MenuOpen = nullptr;
  QAction* MenuSave = nullptr;
  QAction* MenuInfo = nullptr;
  QAction* MenuPlaylist = nullptr;
  QAction* StressTestMenuItem = nullptr;

  QPointer<TEditForm> TextListsForm;
  QPointer<TEventForm> EventForm;
  QPointer<TPlaylistForm> PlaylistForm;
  QPointer<THelpForm> HelpForm;
  QPointer<TStresstestForm> StresstestForm;  // while a stress run shows its progress
  QStringList Playlist;
  int32_t PlaylistIndex = 0;
  bool AutoPlay = false;
  bool LoopMode = false;
  bool PlayButtonDown = false;
  int32_t StressRunNumber = 0;
  /// While true, LoadFile reads the song without showing it: a stress run shows at most about
  /// ten files a second, the rest would only rebuild the track view unseen.
  bool SongDisplayDeferred = false;
  std::string LastFolder;
  TLyricLines LyricLines;
  /// The tempo and time-signature texts last shown.
  QString TempoShown = QStringLiteral("120 BPM");
  QString TimeSigShown = QStringLiteral("4/4");
  /// Why nothing can sound; empty when the chosen port can play.
  std::string NoSoundReason;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void BuildMenu();
  void BuildTransportPanel();
  void LayoutTransportPanel();
  void FormShow();
  /// The part of FormShow that needs the open ports; runs once they are.
  void PortsAreOpen();
  void FormResize();
  void PanelForClipsResize();
  void Splitter3Moved();
  void SetLedColor(int32_t colour);
  void SetBottomHeight(int height);
  /// Brings the output's channels to the song's state before the track cursors.
  void ChaseControllers();

  TMainFormSetup setup;
  QString settingsPath;
  std::unique_ptr<WindowPoster> poster;  // outlives the engine, which posts to it
  std::unique_ptr<TMidiEngine> engine;
  QPixmap playPicture, stopPicture;
  int32_t ledColor = 0x20000000;
  uint32_t outOpenError = 0;
  bool formShown = false;
  bool startupDone = false;
  bool portChosenByUser = false;
  QString chosenPortName;
};

/// Where the error message asks users to send a file that made the program fail.

/// Song time in ms of a click x pixels into a bar width pixels wide: x * total / width, rounded to
/// the nearest integer, ties to even; x is clamped to the bar.
uint32_t SeekTime(int x, int width, uint32_t total);
/// True for names ending in .mid, .kar or .rmi in any letter case.
bool IsMidiFileName(const std::string& name);
/// A message of the program as a message box shows it (its "\r\n" and "\r" become line breaks).
QString ShownMessageText(const std::string& text);

}  // namespace zelbrin
