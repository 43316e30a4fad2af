// The main window's side of the lyrics screen: opening and closing it, and the song it shows.
#include <QScreen>

#include "app/Main.h"
#include "display/LyricScript.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

void TMainForm::ToggleLyricsScreen() {
  if (LyricsScreen) {
    CloseLyricsScreen();
    return;
  }
  LyricsScreen = new TLyricsScreen(*transport, [this] { return PlayingPositionMs(); });
  connect(LyricsScreen, &TLyricsScreen::CloseRequested, this, &TMainForm::CloseLyricsScreen);
  ShowSongOnLyricsScreen();
  LyricsScreen->setGeometry(screen()->geometry());
  LyricsScreen->showFullScreen();
  LyricsScreen->activateWindow();
  LyricsScreen->setFocus();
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
}

}  // namespace zelbrin
