// The main window's file loading: the open dialog, dropped files, a later start's file, and the
// sub-windows that a new song closes.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

#include "app/Main.h"
#include "app/PlaylistWin.h"
#include "app/Settings.h"
#include "display/DisplayScale.h"
#include "song/FileNames.h"
#include "song/LoadLog.h"
#include "song/LoadResults.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "song/SongEncoding.h"
#include "song/TickTime.h"
#include "windows/AboutDialog.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"
#include "windows/helpwin.h"

namespace zelbrin {

namespace {

// The reader gives its reason in German; the window shows it in its own language.
std::string ShownLoadResultReason(int32_t result) {
  return QCoreApplication::translate("LoadResults", LoadResultReason(result).c_str()).toStdString();
}

// One box for a load: the file, the reason in plain words, and what the reader said on the way.
// Within a playing list an entry that fails silently is skipped, as it always was.
void ReportLoad(const std::string& name, int32_t result, const std::vector<std::string>& said,
                bool withinList) {
  if (said.empty() && (result == 0 || withinList)) return;
  std::string text;
  if (result != 0) {
    text = (result < 0 ? TMainForm::tr("Datei kann nicht geladen werden.")
                       : TMainForm::tr("Beim Laden der Datei wurden Fehler festgestellt."))
               .toStdString() +
           "\r\n\r\n" + ConvertToUTF8(name) + "\r\n\r\n" + ShownLoadResultReason(result) + "  (" +
           std::to_string(result) + ")";
  }
  for (const std::string& line : said) text += (text.empty() ? "" : "\r\n\r\n") + line;
  ShowMessage(text);
}

}  // namespace

int32_t TMainForm::LoadFile(const std::string& name) {
  // Never entered twice: outside work waits (Busy), so only a fault could get here.
  if (loading > 0) return -1;
  if (!IsExistingFile(name)) {
    if (StressTestRunning)
      LoadLog.push_back("ERROR - File not found:  " + name);
    else
      ShowMessage("ERROR - File not found\r\n\r\n" + ConvertToUTF8(name));
    return -1;
  }
  if (StripFolder(name).size() < 5 || !IsMidiFileName(name)) {
    ShowMessage("DEBUG Msg:  Load Error - File name not valid\r\n\r\n" + ConvertToUTF8(name));
    return -1;
  }
  ++loading;
  struct Done {
    TMainForm* form;
    ~Done() {
      --form->loading;
      // Work that arrived during the load runs after it, from the event loop.
      if (!form->pending.empty()) form->pendingTimer->start(0);
    }
  } done{this};
  PausePlayback();
  // The inspection windows read the song object, which the load rebuilds; after a failed load it
  // would hold the failed file's partial lists under the old song's name.
  CloseInspectionWindows();
  int32_t result = 0;
  if (StressTestRunning) {
    result = engine->LoadSongFile(name);
  } else {
    std::vector<std::string> said;
    struct Collect {
      MessageHook saved;
      ~Collect() { ReplaceMessageHook(std::move(saved)); }
    };
    {
      const Collect collect{ReplaceMessageHook([&said](const std::string& text) { said.push_back(text); })};
      result = engine->LoadSongFile(name);
    }
    ReportLoad(name, result, said, static_cast<bool>(AutoPlay));
  }
  // The engine forgot the marks and the tempo of the last song; so does the window.
  LoopA = LoopB = -1;
  ProgressBar->SetMarks(-1, -1, 0);
  {
    const QSignalBlocker quiet(SpinEditTempo);
    SpinEditTempo->setValue(100);
  }
  if (result < 0) return result;
  CloseSubWindows();
  // A stress run reports what the reader found, as the command line does: no per-file choices.
  if (!StressTestRunning) ApplySavedEncoding();
  if (!SongDisplayDeferred) ShowLoadedSong();
  ShowSongOnLyricsScreen();
  return result;
}

void TMainForm::ShowLoadedSong() {
  const TSMF& song = engine->Song;
  const QString copyright = song.Copyright.empty() ? QStringLiteral("No Copyright note")
                                                   : QString::fromStdString(SongText(song, song.Copyright));
  LabelCopyright->setText(copyright);
  LabelCopyright->setToolTip(copyright);
  StatusPanels[1]->setText(QString::fromStdString(FormatMinSec(song.TotalTime / 1000)));
  QString fileText = ShownFileName(song.FileName) +
                     QString::fromStdString("  (" + std::to_string(song.FileLength) + " Bytes)");
  // Said once per song: a port with one set of 16 channels plays every port's parts on them.
  if (song.PortCount > 1 && !OutputIsBuiltInSynth())
    fileText = tr("%1 MIDI-Ports, hier auf den 16 Kanälen des ersten").arg(song.PortCount) +
               QStringLiteral("  –  ") + fileText;
  // Why nothing sounds stays in sight beside the song.
  if (!NoSoundReason.empty())
    fileText = QString::fromStdString(NoSoundReason) + QStringLiteral("  –  ") + fileText;
  StatusPanels[3]->setText(fileText);
  StatusPanels[3]->setToolTip(fileText);
  ResetSongDisplay();
  SpinEditTranspose->setValue(0);
  SpinEditTransposeChange(0);
  // Marks of the last song mean nothing in this one.
  ClearLoopAB();
  // Each song starts at its own tempo, as it starts untransposed.
  SpinEditTempo->setValue(100);
  SpinEditTempoChange(100);
  ClearLyricLines();
  SetBottomHeight(TransportPanel->height() + (song.HasLyrics() ? TKaraokePanel::kLyricsHeight : 0));
  if (!StressTestRunning) {
    MixerSongLoaded();
    transport->SongLoaded();
    RecallSongChoices();
    SetPlayButtonState(true);
    PlayBtnClick();
  }
}

void TMainForm::ResetSongDisplay() {
  // Holds back painting while the rows are rebuilt, so no half-built view appears.
  setUpdatesEnabled(false);
  TrackView->BuildTrackView(PanelForTrackInfo, PanelForClips);
  TrackContent->setMinimumHeight(TrackView->RowsHeight());
  TrackView->SetClipWidths(PanelForClips->width());
  setUpdatesEnabled(true);
  TrackView->TimeSigLabel->setText(QStringLiteral("4/4"));
  TrackView->TempoLabel->setText(QStringLiteral("120 BPM"));
  TimeSigShown = QStringLiteral("4/4");
  TempoShown = QStringLiteral("120 BPM");
  // Zero means that no tempo entry has been shown yet, so PlayedBpm reckons from the 120 instead:
  // at 50 percent (120 * 50 + 50) / 100 gives 60.
  TempoEntryShown = 0;
  TempoEntryBpm = 120;
}

void TMainForm::MenuOpenFileClick() {
  StopBtnClick();
  SetPlayButtonState(false);
  const QString chosen = QFileDialog::getOpenFileName(
      this, QString(), QFile::decodeName(QByteArray::fromStdString(LastFolder)), MidiFileDialogFilter());
  if (chosen.isEmpty()) return;
  const std::string name = FileNameBytes(chosen);
  LastFolder = name.substr(0, name.rfind('/') + 1);
  LoadFile(name);  // a failed load says so itself
  KaraokeView->update();
}

void TMainForm::LoadAndPlay(const std::string& name) {
  PausePlayback();
  StopBtnClick();
  const int32_t r = LoadFile(name);
  if (r < 0) {
    // Nothing new plays: the controls say so, and so does a message.
    SetPlayButtonState(false);
    return;
  }
  SetPlayButtonState(true);
  PlayBtnClick();
}

void TMainForm::FormDropFiles(const std::vector<std::string>& fileNames) {
  for (const std::string& name : fileNames) {
    if (!IsMidiFileName(name)) continue;
    WhenIdle([this, name] { LoadAndPlay(name); });
  }
}

void TMainForm::UniqueInstance1OtherInstance(const std::vector<std::string>& parameters) {
  // A party machine's launcher starts the program again for each song: the song goes to the
  // lyrics screen as at a first start.
  const bool onScreen = parameters.size() == 2 && parameters[0] == "--karaoke-screen";
  if ((parameters.size() != 1 && !onScreen) || !IsMidiFileName(parameters.back())) return;
  const std::string name = parameters.back();
  WhenIdle([this, name, onScreen] {
    if (onScreen && !LyricsScreen) ToggleLyricsScreen();
    // The lyrics screen shows the new song; the window coming up would cover it.
    QWidget* front = LyricsScreen ? static_cast<QWidget*>(LyricsScreen) : this;
    front->raise();
    front->activateWindow();
    LoadAndPlay(name);
  });
}

// Hides the window at once but leaves its deletion to the event loop, so code of that window that
// is still running can finish. The list lets DestroySubWindows delete those still waiting.
void TMainForm::CloseLater(QWidget* w) {
  if (w == nullptr) return;
  w->hide();
  w->deleteLater();
  // Drops entries whose windows are already deleted, or the list would grow with every closed
  // window.
  std::erase_if(closing, [](const QPointer<QWidget>& p) { return p.isNull(); });
  closing.emplace_back(w);
}

void TMainForm::CloseInspectionWindows() {
  CloseLater(TextListsForm.data());
  CloseLater(EventForm.data());
  // Cleared now, not when the deletion comes, so that opening a list again builds a new window and
  // does not bring back the dying one.
  TextListsForm = nullptr;
  EventForm = nullptr;
}

void TMainForm::DestroySubWindows() {
  for (const QPointer<QWidget>& w : closing) delete w.data();
  closing.clear();
  delete HelpForm.data();
  delete TextListsForm.data();
  delete EventForm.data();
  delete PlaylistForm.data();
}

void TMainForm::CloseSubWindows() {
  CloseInspectionWindows();
  CloseLater(HelpForm.data());
  CloseLater(PlaylistForm.data());
  HelpForm = nullptr;
  PlaylistForm = nullptr;
}

void TMainForm::OpenLyricListClick() {
  // An open window can be reused because LoadFile closes it before another song is read.
  if (TextListsForm) {
    TextListsForm->show();
    TextListsForm->raise();
  } else {
    TextListsForm = ShowTextListsWindow(CurrentSong.load(), static_cast<int>(ScreenPPI(this)));
  }
}

void TMainForm::OpenEventListClick() {
  if (EventForm) {
    EventForm->show();
    EventForm->raise();
  } else {
    EventForm = ShowEventWindow(CurrentSong.load(), tr("MIDI-Event-Liste"));
  }
}

void TMainForm::OpenPlaylistClick() {
  if (PlaylistForm) {
    PlaylistForm->show();
    PlaylistForm->raise();
  } else {
    PlaylistForm = ShowPlaylistWindow(Playlist, LastFolder, tr("Playliste"));
    ConnectPlaylistWindow(PlaylistForm);
  }
}

void TMainForm::MenuItem1Click() {
  if (!HelpForm) HelpForm = new THelpForm(this);
  HelpForm->show();
  HelpForm->raise();
  HelpForm->activateWindow();
}

void TMainForm::Info() {
  const AboutContacts contacts = LoadAboutContacts(settingsPath);
  TAboutForm about(contacts.supportAddress, contacts.donationPage, this);
  about.exec();
}

void TMainForm::BtnAutoPlayListClick() {
  if (AutoPlay) {
    StopAutoPlay();
    return;
  }
  StartAutoPlay();
  if (CurrentSong.load() != nullptr) return;
  ShowMessage("Sorry, but the Playlist is invalid !");
  StopAutoPlay();
}

void TMainForm::StartAutoPlay() {
  CloseLater(PlaylistForm.data());
  PlaylistForm = nullptr;
  MenuPlaylist->setEnabled(false);
  MenuOpen->setEnabled(false);
  BtnAutoPlayList->setText(tr("AutoPlay beenden"));
  // Drawn at once, without running events here: a hand-over must not load in the middle.
  BtnAutoPlayList->repaint();
  AutoPlay.Start();
  BtnAutoPlayList->setChecked(true);
  AutoPlayNext();
}

void TMainForm::StopAutoPlay() {
  AutoPlay.Stop();
  StopBtnClick();
  BtnAutoPlayList->setText(tr("Liste abspielen"));
  MenuPlaylist->setEnabled(true);
  MenuOpen->setEnabled(true);
  BtnAutoPlayList->setChecked(false);
}

void TMainForm::AutoPlayNext(PlaylistSequence::Cause cause) {
  // An evening must not stop at one bad file: a file that cannot be read is passed with a line
  // in the status bar, not a box; one with recoverable problems plays. Once every entry has been
  // tried without a load the list is through, so a list of missing files cannot go round for ever.
  std::string skipped;
  for (size_t tries = 0;; ++tries) {
    const PlaylistSequence::Step step = AutoPlay.Advance(Playlist.Size(), PlaylistRepeat(), cause);
    if (step.kind == PlaylistSequence::Step::Kind::Nothing) return;
    if (step.kind == PlaylistSequence::Step::Kind::Finished || tries >= Playlist.Size()) {
      AutoPlay.Stop();
      BtnAutoPlayList->setText(tr("Liste abspielen"));
      PausePlayback();
      StopBtnClick();
      BtnAutoPlayList->setChecked(false);
      MenuPlaylist->setEnabled(true);
      MenuOpen->setEnabled(true);
      if (!skipped.empty()) StatusPanels[3]->setText(QString::fromStdString(skipped));
      return;
    }
    const std::string& name = Playlist.Entry(step.entry);
    // The reader's notes would be boxes that wait for a click; the status line says it instead.
    const MessageHook shown = ReplaceMessageHook([](const std::string&) {});
    const int32_t r = LoadFile(name);
    ReplaceMessageHook(shown);
    AutoPlay.Loaded();
    if (r < 0) {
      const QString reason = !IsExistingFile(name) ? tr("nicht gefunden") : tr("nicht lesbar");
      skipped += ((skipped.empty() ? tr("Übersprungen: ") : QStringLiteral(", ")) +
                  QString::fromStdString(ConvertToUTF8(name)) + QStringLiteral(" (") + reason + u')')
                     .toStdString();
      // The repeated song is the one that failed: the list goes on instead.
      cause = PlaylistSequence::Cause::Skip;
      continue;
    }
    if (!skipped.empty()) {
      const QString note =
          StatusPanels[3]->text() + QStringLiteral("  —  ") + QString::fromStdString(skipped);
      StatusPanels[3]->setText(note);
      StatusPanels[3]->setToolTip(note);
    }
    PlayBtnClick();
    return;
  }
}

}  // namespace zelbrin
