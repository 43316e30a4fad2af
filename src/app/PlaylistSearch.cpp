/*
 * Narrows the playlist to the rows that match a search text, leaving their order alone. The text
 * is trimmed and folded once here, as PlaylistModel::Matches expects.
 */
#include "app/PlaylistSearch.h"

#include "app/PlaylistModel.h"

namespace zelbrin {

PlaylistSearchProxy::PlaylistSearchProxy(PlaylistModel& playlist_, QObject* parent)
    : QSortFilterProxyModel(parent), playlist(playlist_) {
  setSourceModel(&playlist);
  // The list keeps its own order; the proxy only filters.
  setDynamicSortFilter(false);
}

void PlaylistSearchProxy::SetSearchText(const QString& text) {
  const QString folded = text.trimmed().toCaseFolded();
  if (folded == needle) return;
  needle = folded;
  invalidateRowsFilter();
}

bool PlaylistSearchProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  if (needle.isEmpty()) return true;
  // The empty row has no entry for Matches to index, so a search hides it.
  if (sourceRow < 0 || sourceRow >= playlist.EntryCount()) return false;
  return playlist.Matches(static_cast<size_t>(sourceRow), needle);
}

}  // namespace zelbrin
