#pragma once
// The main window: track view, karaoke panel, transport controls, menu, status bar; it owns the
// engine and reacts to its notifications.
#include <QActionGroup>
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
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FileNameBytes.h"
#include "app/ImageButton.h"
#include "app/LoopMarksBar.h"
#include "app/PlaylistModel.h"
#include "app/WindowPoster.h"
#include "display/KaraokePanel.h"
#include "display/LyricLines.h"
#include "display/LyricsScreen.h"
#include "display/SizeablePanels.h"
#include "engine/MidiEngine.h"
#include "engine/PlaylistOptions.h"
#include "engine/PlaylistSequence.h"
#include "engine/Transport.h"
#include "song/FileNames.h"

class QDockWidget;

namespace zelbrin {

class TEditForm;
class TEventForm;
class MixerPanel;
class THelpForm;
class TPlaylistForm;
class TStresstestForm;

/// What the window is built with; the program passes its defaults, tests their own ports.
struct TMainFormSetup {
  std::unique_ptr<MidiSystem> System;  // nullptr: the system's real ports
  QString SettingsPath;                // empty: SettingsFilePath()
  std::vector<std::string> Arguments;  // the command line, argument 0 the program
  /// How long start-up waits for the ports before it goes on with those that opened.
  int PortWaitLimitMs = 15000;
};

class TMainForm : public QMainWindow, private TransportListener {
  Q_OBJECT
 public:
  explicit TMainForm(TMainFormSetup setup);
  ~TMainForm() override;

  // ---- start-up and shutdown ----
  /// True once the ports are listed, a port chosen and the command-line file handed to LoadFile.
  bool StartupDone() const { return startupDone; }
  /// A later start's arguments (file names as bytes); run once the window is idle.
  void UniqueInstance1OtherInstance(const std::vector<std::string>& parameters);
  void GlobalExceptionHandler(const QString& message);
  /// Ends the window as its close button does, once no load, dialog or stress run is under way;
  /// open boxes and dialogs are cancelled and a stress run is asked to stop (termination signals).
  void RequestClose();

  // ---- nested event loops ----
  // Every box and dialog runs a nested event loop in which a hand-over, a drop or the end of a
  // song can arrive. Such work never runs inside one: it waits until no load runs, no modal
  // window is open, start-up is over and no stress run is on, and then runs in arrival order.
  /// True while work from outside has to wait (see above).
  bool Busy() const;
  /// Runs work now when the window is not Busy, otherwise as soon as it no longer is.
  void WhenIdle(std::function<void()> work);
  /// Work waiting for the window to become idle.
  size_t PendingWork() const { return pending.size(); }

  // ---- the built-in synth's sound (MainSoundFonts.cpp) ----
  /// The sound font dialog; the choices are remembered and the reset choice taken at once.
  void OpenSoundFontsClick();
  /// The synth that plays switched its fonts: the song goes on at its place with its programs
  /// and controllers sent again (a pause keeps its place, and Play sends them).
  void ChaseAfterSoundSwitch();
  /// Whether the chosen output is the built-in synth, which alone plays more than 16 channels.
  bool OutputIsBuiltInSynth();
  /// Says in the status bar, once for each time, that underruns grew the synth's buffer to
  /// frames at rate; growths counts them since the synth opened.
  void ShowBufferGrowth(uint32_t growths, int frames, double rate);

  // ---- file loading ----
  /// File names are bytes, as the system gives them; they are converted only to be shown.
  int32_t LoadFile(const std::string& name);
  void MenuOpenFileClick();
  /// "Als Audio exportieren": stops playback and renders the song as it would play into a sound file.
  void ExportAudioClick();
  /// "Speichern unter" (as it is) and "Speichern mit Änderungen" (as it plays now): a MIDI copy.
  void SaveCopyClick(bool withChanges);
  /// Dropped file names (bytes); run once the window is idle.
  void FormDropFiles(const std::vector<std::string>& fileNames);
  void ResetSongDisplay();
  /// The loaded song in the window: its texts, the track view, and playback unless a stress run
  /// is on; the second half of LoadFile.
  void ShowLoadedSong();

  // ---- transport ----
  void PlayBtnClick();
  void StopBtnClick();
  void PausePlayback();
  void StopPlayback();
  /// After the end of a song: lets its last sound ring on (see RingOutMs), then calls then. A
  /// pause or stop before (a user action, a load, closing) resets the port and drops then.
  /// extraMs of silence follow the tail before then (the gap between two songs of the list).
  void RingOut(std::function<void()> then, uint32_t extraMs = 0);
  /// True while a finished song's tail rings on.
  bool RingingOut() const;
  /// Shows the play button pressed (showPlaying) or the stop button; the controls follow.
  void SetPlayButtonState(bool showPlaying);
  /// Every control whose use depends on the transport, enabled or not from its state and the
  /// buttons' look.
  void UpdateControls();
  void ImgButtonPLAYMouseDown();
  void ImgButtonSTOPMouseDown();
  void LoopBtnClick();
  /// A click x pixels from the left of the progress bar.
  void ProgressBarMouseDown(int x);
  /// What a click on the progress bar does once its place is a song time in ms.
  void SeekTo(uint32_t t);
  void SpinEditTransposeChange(int value);
  /// The tempo control: percent of the song's own tempo, also while playing.
  void SpinEditTempoChange(int value);
  void SpinEditMidiInputChange(int value);
  // ---- A-B loop (MainLoopAB.cpp) ----
  /// Marks A or B at the place playing has reached; B only after A. With both marks playing
  /// goes from B back to A until they are cleared or another song is loaded.
  void SetLoopA();
  void SetLoopB();
  void ClearLoopAB();
  /// Song ms that playing has reached (heard), also while paused; 0 when stopped.
  int64_t PlayingPositionMs() const;
  /// Song ms at which A or B pressed now sets its mark.
  int64_t MarkPositionMs() const;
  void MIDIoutComboBoxSelect(int index);
  void TimerFunction();
  /// A notification from the engine, on the user-interface thread.
  void HandleNotification(const Notification& n);
  void ShowCapsLabels();
  /// A MIDI device came or went: the port list follows; losing the selected output pauses.
  void PortsChanged();
  void ClearLyricLines();
  // ---- the lyrics screen (MainLyricsScreen.cpp) ----
  /// Opens the full-screen lyrics screen on the song loaded, or closes it when it is open.
  void ToggleLyricsScreen();
  void CloseLyricsScreen();
  /// The lyrics screen opens on the screen named screenName from now on (remembered).
  void ChooseLyricsScreen(const QString& screenName);
  /// The screen follows the song just loaded.
  void ShowSongOnLyricsScreen();
  /// "Karaoke-Vollbild einrichten…": colours, font and picture, shown at once on an open screen
  /// and remembered when the dialog is confirmed.
  void LyricsScreenLookClick();
  QPointer<QDialog> LyricsLookDialog;  // while it is open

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
  /// Hides every sub-window and deletes it later: one may be inside its own handler.
  void CloseSubWindows();
  /// The windows that show the song object (text lists, event list); they must not read it while
  /// a load rebuilds it.
  void CloseInspectionWindows();

  // ---- auto-play through the playlist ----
  void BtnAutoPlayListClick();
  void StartAutoPlay();
  void StopAutoPlay();
  void AutoPlayNext(PlaylistSequence::Cause cause = PlaylistSequence::Cause::SongEnded);
  /// The next or previous playlist entry: within auto-play, or starting it.
  void PlaylistNext();
  void PlaylistPrevious();
  bool CanPlaylistNext() const;
  bool CanPlaylistPrevious() const;
  /// What the loop button and the playlist window's repeat make of the end of the list.
  PlaylistSequence::Repeat PlaylistRepeat() const;
  // ---- the playlist window's controls (MainPlaylistOptions.cpp) ----
  /// Repeat, shuffle and gap as the user set them; remembered in the settings file.
  void SetPlaylistOptions(const PlaylistOptions& options);
  /// Entries (from 0) that play after the song playing, before the rest of the list.
  void PlayEntriesNext(const std::vector<size_t>& entries);
  /// The silence auto-play leaves after a song, in ms.
  uint32_t PlaylistGapMs() const;
  PlaylistOptions AutoPlayOptions;
  /// Writes the playlist with what is known of its songs.
  void SavePlaylistNow();
  // ---- named playlists (MainPlaylistLists.cpp) ----
  /// Keeps the list shown under its name and shows the list called name (a new, empty one when
  /// there is none); false when name is the list shown or the file cannot be written.
  bool ChoosePlaylist(const QString& name);
  /// Drops the list shown and shows another saved one, or an empty first list.
  void DeleteCurrentPlaylist();
  /// The name of the list shown ("Playliste" for the first one).
  QString CurrentPlaylistName() const;

  /// Advances the lyric lines to Elapsed; true when the lyric cursor stands on the last node.
  bool StepLyrics();

  /// Text of status-bar section i (0..4).
  QString StatusText(int i) const { return StatusPanels[static_cast<size_t>(i)]->text(); }
  /// The input lamp's colour, red in the low byte; 0x20000000 is the control's default colour.
  int32_t InputLedColor() const { return ledColor; }
  TMidiEngine& MidiEngine() { return *engine; }
  /// Where every front plays, pauses and moves the song.
  Transport& PlayTransport() { return *transport; }
  WindowPoster& Notifications() { return *poster; }

 signals:
  /// Play, pause, stop, loop, a new song or the end of one: the transport may look different.
  void TransportChanged();
  /// Playback jumped to t ms (a seek), rather than getting there by playing.
  void PositionJumped(qint64 t);

 public:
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
  QLabel* LabelTempo = nullptr;
  QSpinBox* SpinEditTempo = nullptr;
  QLabel* LabelInput = nullptr;
  QFrame* PanelInputLED = nullptr;
  QSpinBox* SpinEditMidiInput = nullptr;
  QComboBox* MIDIoutComboBox = nullptr;
  QFrame* InfoPanel = nullptr;
  QLabel* LabelCopyright = nullptr;
  QFrame* PanelMIDIinfo = nullptr;
  std::array<QLabel*, 9> LabelMIDIinfo{};
  LoopMarksBar* ProgressBar = nullptr;
  QToolButton* BtnLoopA = nullptr;
  QToolButton* BtnLoopB = nullptr;
  QToolButton* BtnLoopClear = nullptr;
  QAction* MenuLoopA = nullptr;
  QAction* MenuLoopB = nullptr;
  QAction* MenuLoopClear = nullptr;
  /// The A-B marks in song ms; -1 for a mark not set.
  int64_t LoopA = -1;
  int64_t LoopB = -1;
  QWidget* StatusBar = nullptr;
  std::array<QLabel*, 5> StatusPanels{};
  QTimer* Timer1 = nullptr;
  QAction* MenuOpen = nullptr;
  QAction* MenuSave = nullptr;
  QAction* MenuExportAudio = nullptr;
  QAction* MenuInfo = nullptr;
  QAction* MenuPlaylist = nullptr;
  QAction* MenuLyricsScreen = nullptr;
  QMenu* MenuLyricsScreenChoice = nullptr;  // one entry per screen
  QAction* StressTestMenuItem = nullptr;

  QPointer<TEditForm> TextListsForm;
  QPointer<TEventForm> EventForm;
  QPointer<TPlaylistForm> PlaylistForm;
  QPointer<THelpForm> HelpForm;
  QPointer<TStresstestForm> StresstestForm;  // while a stress run shows its progress
  QPointer<TLyricsScreen> LyricsScreen;      // while the lyrics screen is open
  PlaylistModel Playlist;
  PlaylistSequence AutoPlay;  // true while the list plays through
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
  /// The song's own tempo entry last shown (us per quarter; 0: the default 120 BPM); the labels
  /// show it at the playing tempo.
  uint32_t TempoEntryShown = 0;
  uint32_t TempoEntryBpm = 120;
  QString TimeSigShown = QStringLiteral("4/4");
  /// Why nothing can sound; empty when the chosen port can play.
  std::string NoSoundReason;

  // ---- the singer's controls (MainSinger.cpp) ----
  /// "Melodie aus": the guide melody is muted or heard again, through the transport.
  void MelodyClick(bool muted);
  /// The melody button and the key beside the transpose control, as the song and the transport
  /// are now.
  void ShowSingerControls();
  /// "Einstellungen für dieses Lied vergessen": the song plays as it is, and nothing stays
  /// remembered for its file but the code page.
  void ForgetSongClick();
  /// Writes the song's choices waiting to be remembered, if any.
  void SaveSongChoicesNow();
  /// "Latenz des Ausgangs…": asks how late the chosen output is heard; remembered per port.
  void OutputLatencyClick();
  /// The chosen output is heard ms later than it is sent to, from now on and when it is chosen
  /// again; false when the port cannot be remembered (the value holds until the port changes).
  bool SetOutputLatency(int ms);
  /// Song ms heard now at the chosen output: the playing position less the output's latency.
  int64_t HeardPositionMs() const;
  QAction* MenuMelody = nullptr;  // checked while the guide melody is muted
  QAction* MenuForgetSong = nullptr;
  QAction* MenuOutputLatency = nullptr;
  QToolButton* BtnMelody = nullptr;
  QLabel* LabelKey = nullptr;
  /// What the chosen output adds before it is heard (an external synth, an HDMI or Bluetooth path).
  int32_t OutputLatencyMs = 0;

  /// Shows the channel mixer beside the track view (MainMixer.cpp); it can be floated off.
  void OpenMixerClick();
  /// After a load: the mix remembered for this file goes to the transport and the mixer.
  void MixerSongLoaded();
  /// The user changed the mix: it plays from the next chase on and is remembered for the file.
  void MixerChangedByUser(const MixerSettings& mixer);
  /// Writes the mix waiting to be remembered, if any.
  void SaveMixerNow();
  QDockWidget* MixerDock = nullptr;
  MixerPanel* Mixer = nullptr;
  QTimer* MixerSaveTimer = nullptr;
  std::string MixerSaveFile;  // the song whose mix waits to be written
  /// Builds the strips for the song and the port's instruments.
  void ShowMixerParts();
  /// The mixer went into a window of its own (floating) or back beside the track view.
  void MixerPlaced(bool floating);
  /// Docked, the mixer takes its room from the window's width, not from the port box.
  void MakeRoomForMixer(int centralWidth);
  QTimer* MixerMeterTimer = nullptr;
  int32_t MixerPort = -1;  // the port whose instruments the strips offer

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  uint32_t bufferGrowthsShown = 0;
  void FormCreate();
  void BuildMenu();
  void BuildTransportPanel();
  void LayoutTransportPanel();
  /// Names and descriptions for screen readers, the progress bar's seek keys, the media keys.
  void DescribeControls();
  void FormShow();
  /// The part of FormShow that needs the open ports; runs once they are.
  void PortsAreOpen();
  void FormResize();
  void PanelForClipsResize();
  void Splitter3Moved();
  void SetLedColor(int32_t colour);
  /// Writes the tempo labels for the tempo entry last shown at the playing tempo.
  void ShowPlayedTempo();
  /// From B back to A: the engine plays on from A, the display follows.
  void JumpToLoopStart();
  void CancelRingOut();
  /// Ends a tail at once, as the end of a song does: the port is reset and the song rewound.
  void CutRingOut();
  /// The marks on the progress bar, the engine's stop at B and the buttons as the marks are.
  void ShowLoopMarks();
  void BuildLoopControls(const QFont& small);
  /// The tempo and time-signature cursors at song time t, so that the labels show what holds there.
  void PlaceDisplayCursors(uint32_t t);
  void SetBottomHeight(int height);
  /// Brings the output's channels to the song's state before the track cursors.
  // The window's reactions to the transport, whoever asked for the change.
  void PlayStateChanged(PlayState state) override;
  void PositionMoved(uint32_t ms) override;
  void TempoChanged(uint32_t percent) override;
  void TracksChanged() override;
  /// After a load: transposition, tempo, mutes and the guide melody as they were last time.
  void RecallSongChoices();
  /// What the user set for the song now is written to the settings file shortly.
  void RememberSongChoices();
  /// The latency remembered for the output chosen now.
  void TakeOutputLatency();
  /// Drop and hand-over: load, and play what loaded; a failure is shown as the open dialog shows it.
  void LoadAndPlay(const std::string& name);
  /// The playlist window's controls act on auto-play (MainPlaylistOptions.cpp).
  void ConnectPlaylistWindow(TPlaylistForm* window);
  /// Auto-play follows changes of the list; options come from the settings file.
  void SetUpPlaylist();
  /// A settings file that cannot be written is said once; the window goes on with the user's file
  /// (MainSettingsFile.cpp).
  void WatchSettingsFile();
  void RunPending();
  /// At once, for the window's own destruction (no handler of theirs can be running then).
  void DestroySubWindows();
  /// Hides w and deletes it later.
  void CloseLater(QWidget* w);
  /// Start-up goes on without the ports that have not opened in time.
  void PortWaitExpired();
  /// The submenu of code pages for the current song's texts (MainEncoding.cpp).
  void BuildEncodingMenu(QMenu* parent);
  // ---- the window's language (MainLanguage.cpp) ----
  void BuildLanguageMenu(QMenu* parent);
  /// After a load: the code page the user chose for this file before, if any; ticks the menu.
  void ApplySavedEncoding();
  /// The user's choice: the song's texts are read in codec from now on, here and next time.
  void ChooseSongEncoding(TextCodec codec);

  TMainFormSetup setup;
  QString settingsPath;
  std::unique_ptr<WindowPoster> poster;  // outlives the engine, which posts to it
  std::unique_ptr<TMidiEngine> engine;
  std::unique_ptr<Transport> transport;  // goes before the engine it drives
  PlayState shownState = PlayState::Stopped;
  QPixmap playPicture, stopPicture;
  int32_t ledColor = 0x20000000;
  uint32_t outOpenError = 0;
  bool formShown = false;
  bool startupDone = false;
  bool portChosenByUser = false;
  QString chosenPortName;
  /// What the window said about the output that went; empty while it is there.
  QString portLostText;
  int loading = 0;
  bool closeRequested = false;
  std::deque<std::function<void()>> pending;
  QTimer* pendingTimer = nullptr;
  QTimer* playlistSaveTimer = nullptr;      // writes the playlist once per turn of the event loop
  QTimer* playlistInfoSaveTimer = nullptr;  // titles read in the background: written now and then
  /// Fills the lists menu of the playlist window: the named lists and what can be done with them.
  void FillListsMenu(QMenu* menu);
  QTimer* RingOutTimer = nullptr;
  std::function<void()> afterRingOut;
  std::vector<QPointer<QWidget>> closing;  // hidden, deleted later
  QActionGroup* encodingActions = nullptr;
  // The song's choices waiting to be written, for the file they were made for.
  QTimer* songChoicesTimer = nullptr;
  std::string songChoicesFile;
  struct SongChoices {
    int transpose = 0;
    int tempoPercent = 100;
    bool melodyMuted = false;
    std::vector<int> mutedTracks;
  } songChoices;
  int recalling = 0;  // while above 0, changes are the program's own, not the user's
};

/// Where the error message asks users to send a file that made the program fail.

/// Song time in ms of a click x pixels into a bar width pixels wide: x * total / width, rounded to
/// the nearest integer, ties to even; x is clamped to the bar.
uint32_t SeekTime(int x, int width, uint32_t total);
/// Beats per minute heard for a tempo entry (us per quarter, its rounded BPM) played at percent.
uint32_t PlayedBpm(uint32_t tempo, uint32_t bpm, uint32_t percent);

/// A message of the program as a message box shows it (its "\r\n" and "\r" become line breaks).
QString ShownMessageText(const std::string& text);

}  // namespace zelbrin
