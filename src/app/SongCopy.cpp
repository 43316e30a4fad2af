#include "app/SongCopy.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "engine/AppliedChoices.h"
#include "song/PlaybackState.h"
#include "song/SmfWriter.h"

namespace zelbrin {

std::string SaveSongCopy(const TSMF& song, const std::string& path, bool withChanges) {
  if (song.NumTracks == 0 || song.FileName.empty()) return "no song is loaded";
  struct stat source {
  }, target{};
  // The same file under another name, a link included, would be replaced by its own copy.
  if (stat(song.FileName.c_str(), &source) == 0 && stat(path.c_str(), &target) == 0 &&
      source.st_dev == target.st_dev && source.st_ino == target.st_ino)
    return "the copy would replace the song's own file";
  const TSMF* from = &song;
  std::unique_ptr<TSMF> changed;
  if (withChanges) {
    // A copy of its own: the song that plays keeps its events. SMF_ReadFile, unlike LoadSong,
    // leaves CurrentSong alone.
    changed = std::make_unique<TSMF>();
    if (changed->SMF_ReadFile(song.FileName) < 0 || changed->NumTracks != song.NumTracks)
      return "the song's file cannot be read again: " + song.FileName;
    changed->Transpose.store(song.Transpose.load());
    for (int n = 1; n <= song.NumTracks; ++n) {
      changed->Tracks[n].Mute.store(song.Tracks[n].Mute.load());
      changed->Tracks[n].Solo.store(song.Tracks[n].Solo.load());
    }
    ApplyPlaybackChoices(*changed, TempoPercent.load(), AnySolo.load());
    from = changed.get();
  }
  const int error = WriteSmfImageFile(*from, path);
  return error == 0 ? std::string() : "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace zelbrin
