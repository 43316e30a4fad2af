// The main window's side of the lyrics screen: opening and closing it, and the song it shows.
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>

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
  // The transpose control stays the one place the transposition is set, so it shows the change.
  connect(LyricsScreen, &TLyricsScreen::TransposeRequested, SpinEditTranspose, &QSpinBox::stepBy);
  connect(LyricsScreen, &TLyricsScreen::LyricOffsetChanged, this, [this](int32_t ms) {
    const TSMF* song = CurrentSong.load();
    if (song == nullptr || song->FileName.empty()) return;
    SongSettings kept = LoadSongSettings(settingsPath, song->FileName).value_or(SongSettings{});
    kept.lyricOffsetMs = ms;
    SaveSongSettings(settingsPath, song->FileName, kept);
  });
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

void TMainForm::ChooseLyricsScreen(const QString& screenName) {
  SaveLyricsScreenName(settingsPath, screenName);
  if (!LyricsScreen) return;
  // Shown again on the new screen.
  CloseLyricsScreen();
  ToggleLyricsScreen();
}

void TMainForm::CloseLyricsScreen() {
  if (!LyricsScreen) return;
  LyricsScreen->hide();
  // Deleted later: the close may come from inside the screen's own key handler.
  LyricsScreen->deleteLater();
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
