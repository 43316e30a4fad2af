// The playlist window's controls: repeat, shuffle, the gap between songs and the queue act on
// auto-play's sequence, and the list's edits keep that sequence on the entries it meant.
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "app/Main.h"
#include "app/PlaylistWin.h"
#include "app/Settings.h"

namespace zelbrin {

void TMainForm::SetUpPlaylist() {
  // An entry taken out or moved while the list plays must not change what plays next.
  connect(&Playlist, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    for (int row = last; row >= first; --row) AutoPlay.EntryRemoved(static_cast<size_t>(row));
    Playlist.ShowQueue(AutoPlay.Queue());
  });
  connect(&Playlist, &PlaylistModel::Reordered, this,
          [this](const std::vector<size_t>& newIndex) { AutoPlay.Reordered(newIndex); });
  connect(&Playlist, &PlaylistModel::Replaced, this, [this] { AutoPlay.ListReplaced(); });
  // Titles come in a few hundred at a time; one write a second is enough for them.
  playlistInfoSaveTimer = new QTimer(this);
  playlistInfoSaveTimer->setSingleShot(true);
  playlistInfoSaveTimer->setInterval(1000);
  connect(playlistInfoSaveTimer, &QTimer::timeout, this, &TMainForm::SavePlaylistNow);
  connect(&Playlist, &PlaylistModel::InfoRead, this, [this] {
    if (!playlistInfoSaveTimer->isActive()) playlistInfoSaveTimer->start();
  });
  Playlist.ReadInfoSoon();
  AutoPlayOptions = LoadPlaylistOptions(settingsPath);
  AutoPlay.SetShuffle(AutoPlayOptions.shuffle, Playlist.Size());
}

void TMainForm::ConnectPlaylistWindow(TPlaylistForm* window) {
  if (window == nullptr) return;
  window->ShowOptions(AutoPlayOptions);
  Playlist.ShowQueue(AutoPlay.Queue());
  connect(window, &TPlaylistForm::OptionsChanged, this, &TMainForm::SetPlaylistOptions);
  connect(window, &TPlaylistForm::PlayNextRequested, this, &TMainForm::PlayEntriesNext);
  connect(window, &TPlaylistForm::ListsMenuAboutToShow, this, &TMainForm::FillListsMenu);
  window->ShowListName(CurrentPlaylistName());
}

void TMainForm::SavePlaylistNow() {
  playlistInfoSaveTimer->stop();
  SavePlaylist(settingsPath, Playlist.Entries(), &Playlist.Infos());
}

void TMainForm::SetPlaylistOptions(const PlaylistOptions& options) {
  PlaylistOptions checked = options;
  checked.gapSeconds = std::clamp(checked.gapSeconds, 0, kMaxGapSeconds);
  if (checked == AutoPlayOptions) return;
  AutoPlayOptions = checked;
  AutoPlay.SetShuffle(checked.shuffle, Playlist.Size());
  SavePlaylistOptions(settingsPath, checked);
  emit TransportChanged();  // Next and Previous may lead elsewhere now
}

void TMainForm::PlayEntriesNext(const std::vector<size_t>& entries) {
  for (size_t entry : entries) {
    // Asked again, an entry moves to the end of the queue rather than playing twice.
    if (entry >= Playlist.Size()) continue;
    AutoPlay.Unqueue(entry);
    AutoPlay.PlayNext(entry);
  }
  Playlist.ShowQueue(AutoPlay.Queue());
  emit TransportChanged();
}

uint32_t TMainForm::PlaylistGapMs() const {
  return static_cast<uint32_t>(AutoPlayOptions.gapSeconds) * 1000;
}

}  // namespace zelbrin
