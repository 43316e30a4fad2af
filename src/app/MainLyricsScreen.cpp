// The main window's side of the lyrics screen: opening and closing it, and the song it shows.
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>

#include "app/LyricsScreenDialog.h"
#include "app/LyricsScreenLookSettings.h"
#include "app/Main.h"
#include "app/Settings.h"
#include "app/SongSettings.h"
#include "display/LyricScript.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

void TMainForm::ToggleLyricsScreen() {
  if (LyricsScreen) {
    CloseLyricsScreen();
    return;
  }
  // A window of its own, but closed with this one.
  LyricsScreen = new TLyricsScreen(
      *transport, [this] { return HeardPositionMs(); }, this);
  connect(LyricsScreen, &TLyricsScreen::CloseRequested, this, &TMainForm::CloseLyricsScreen);
  connect(LyricsScreen, &TLyricsScreen::LookRequested, this, &TMainForm::LyricsScreenLookClick);
  // The transpose control stays the one place the transposition is set, so it shows the change.
  connect(LyricsScreen, &TLyricsScreen::TransposeRequested, SpinEditTranspose, &QSpinBox::stepBy);
  connect(LyricsScreen, &TLyricsScreen::LyricOffsetChanged, this, [this](int32_t ms) {
    const TSMF* song = CurrentSong.load();
    if (song == nullptr || song->FileName.empty()) return;
    SongSettings kept = LoadSongSettings(settingsPath, song->FileName).value_or(SongSettings{});
    kept.lyricOffsetMs = ms;
    SaveSongSettings(settingsPath, song->FileName, kept);
  });
  LyricsScreen->SetLook(LoadLyricsScreenLook(settingsPath));
  ShowSongOnLyricsScreen();
  // The chosen screen (a projector) when it is there, else the window's own.
  QScreen* target = screen();
  const QString chosen = LoadLyricsScreenName(settingsPath);
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == chosen) target = s;
  LyricsScreen->setScreen(target);
  LyricsScreen->setGeometry(target->geometry());
  LyricsScreen->showFullScreen();
  LyricsScreen->activateWindow();
  LyricsScreen->setFocus();
}

void TMainForm::LyricsScreenLookClick() {
  if (LyricsLookDialog) {
    LyricsLookDialog->raise();
    return;
  }
  const LyricsScreenLook before = LoadLyricsScreenLook(settingsPath);
  // Over the lyrics screen when it is open: that is where the user looks, and the changes show.
  QWidget* over = LyricsScreen ? static_cast<QWidget*>(LyricsScreen) : this;
  auto* dialog = new TLyricsScreenDialog(before, over);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setCursor(Qt::ArrowCursor);  // the screen hides its own
  connect(dialog, &TLyricsScreenDialog::LookChanged, this, [this](const LyricsScreenLook& look) {
    if (LyricsScreen) LyricsScreen->SetLook(look);
  });
  connect(dialog, &QDialog::finished, this, [this, dialog, before](int result) {
    const bool taken = result == QDialog::Accepted;
    if (taken) SaveLyricsScreenLook(settingsPath, dialog->Look());
    if (LyricsScreen) LyricsScreen->SetLook(taken ? dialog->Look() : before);
  });
  LyricsLookDialog = dialog;
  dialog->open();
}

void TMainForm::ChooseLyricsScreen(const QString& screenName) {
  SaveLyricsScreenName(settingsPath, screenName);
  if (!LyricsScreen) return;
  // Shown again on the new screen.
  CloseLyricsScreen();
  ToggleLyricsScreen();
}

void TMainForm::CloseLyricsScreen() {
  if (!LyricsScreen) return;
  // Deleted later: the close may come from inside the screen's own key handler. Among the
  // closing windows, so that a window ending before then still deletes it ahead of the transport.
  CloseLater(LyricsScreen.data());
  LyricsScreen = nullptr;
  activateWindow();
}

void TMainForm::ShowSongOnLyricsScreen() {
  if (!LyricsScreen) return;
  const TSMF* song = CurrentSong.load();
  LyricsScreen->SetScript(song != nullptr ? BuildLyricScript(*song) : LyricScript{});
  const std::optional<SongSettings> kept =
      song != nullptr ? LoadSongSettings(settingsPath, song->FileName) : std::nullopt;
  LyricsScreen->SetLyricOffsetMs(kept ? kept->lyricOffsetMs : 0);
}

}  // namespace zelbrin
