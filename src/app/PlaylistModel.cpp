/*
 * Keeps the playlist's paths and song details in two parallel vectors and announces their changes
 * to the views. Editing methods change both vectors together and drop the cached search texts,
 * since everything here is addressed by row index. Titles are read separately: a timer works
 * forward from firstUnread_ in small batches, so a long list fills in while the window stays
 * usable. A drag inside the grid carries only row numbers from mimeData to dropMimeData, which
 * hands them to Move; Reordered then gives holders of indexes the map from old to new.
 */
#include "app/PlaylistModel.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFont>
#include <QIODevice>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/FileNameBytes.h"
#include "song/FileNames.h"
#include "song/SongTitle.h"

namespace zelbrin {

namespace {
// Rows dragged inside the grid; a type of our own, so that no other program's drop is taken
// for a move.
const QString kRowsMime = QStringLiteral("application/x-zelbrin-playlist-rows");

// Gives the rows ascending, each once and all below size; RemoveSome and Move rely on this before
// they index. Sorting has to come first, as unique drops only neighbouring duplicates and
// lower_bound needs order: {9, 2, 5, 2} with size 6 becomes {2, 5}.
std::vector<size_t> Sorted(std::vector<size_t> rows, size_t size) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::lower_bound(rows.begin(), rows.end(), size), rows.end());
  return rows;
}
}  // namespace

PlaylistModel::PlaylistModel(QObject* parent) : ListModel({tr("Dateipfad")}, parent) {}

// Does not start the reading of titles itself, unlike Append; entries without known info wait for
// ReadSomeInfo or ReadInfoSoon.
void PlaylistModel::SetEntries(std::vector<std::string> entries, std::vector<PlaylistEntryInfo> infos) {
  BeginFill();
  entries_ = std::move(entries);
  info_ = std::move(infos);
  // Keeps one info per entry whatever was passed: missing ones become unknown, surplus ones are
  // cut off.
  info_.resize(entries_.size());
  firstUnread_ = 0;
  Changed();
  emptyRow_ = true;
  // The places belong to indexes of the old list and would mark unrelated songs in the new one.
  queuePlaces_.clear();
  EndFill();
  emit Replaced();
}

void PlaylistModel::Refill() {
  BeginFill();
  emptyRow_ = true;
  EndFill();
}

void PlaylistModel::Append(const std::vector<std::string>& paths, const std::vector<std::string>* titles) {
  if (paths.empty()) return;
  Changed();
  for (size_t i = 0; i < paths.size(); ++i) {
    PlaylistEntryInfo info;
    if (titles != nullptr && i < titles->size()) info.title = (*titles)[i];
    info_.push_back(std::move(info));
  }
  firstUnread_ = std::min(firstUnread_, entries_.size());
  const int first = static_cast<int>(entries_.size());
  // The empty row, when shown, becomes the first entry's row.
  const bool fillsEmptyRow = entries_.empty() && emptyRow_;
  // Only rows the view does not have yet may be announced as inserted. Three paths into an empty
  // list that shows its empty row give first 0, firstNew 1, last 2: rows 1 and 2 are inserted and
  // row 0 is repainted. With a single path firstNew exceeds last, and the repaint alone is enough.
  const int firstNew = fillsEmptyRow ? first + 1 : first;
  const int last = first + static_cast<int>(paths.size()) - 1;
  if (firstNew <= last) beginInsertRows({}, firstNew, last);
  entries_.insert(entries_.end(), paths.begin(), paths.end());
  if (firstNew <= last) endInsertRows();
  if (fillsEmptyRow) emit dataChanged(index(0, 0), index(0, 0));
  ReadInfoSoon();
}

void PlaylistModel::Swap(size_t a, size_t b) {
  std::swap(entries_[a], entries_[b]);
  std::swap(info_[a], info_[b]);
  Changed();
  // Unread entries may now stand before the old mark, so the scan begins again at the front; known
  // entries cost it no file access.
  firstUnread_ = 0;
  const int ra = static_cast<int>(a), rb = static_cast<int>(b);
  emit dataChanged(index(ra, 0), index(ra, 0));
  emit dataChanged(index(rb, 0), index(rb, 0));
  // The identity map with two places exchanged: swapping 1 and 2 of four entries announces {0, 2,
  // 1, 3}.
  std::vector<size_t> newIndex(entries_.size());
  for (size_t i = 0; i < newIndex.size(); ++i) newIndex[i] = i;
  std::swap(newIndex[a], newIndex[b]);
  emit Reordered(newIndex);
}

void PlaylistModel::Remove(size_t i) {
  const int row = static_cast<int>(i);
  beginRemoveRows({}, row, row);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  info_.erase(info_.begin() + static_cast<std::ptrdiff_t>(i));
  Changed();
  firstUnread_ = 0;
  // Has to be set before endRemoveRows: once the last entry is gone, rowCount must report 0 to
  // match the removal just announced, not the one empty row.
  emptyRow_ = false;
  endRemoveRows();
}

void PlaylistModel::RemoveSome(std::vector<size_t> rows) {
  rows = Sorted(std::move(rows), entries_.size());
  // From the back, so that the indexes still to go stay valid; a run of rows goes in one step.
  while (!rows.empty()) {
    // Rows {1, 2, 5} go as 5 to 5, then 1 to 2; first walks down as long as the next row adjoins
    // it.
    size_t first = rows.back();
    rows.pop_back();
    const size_t last = first;
    while (!rows.empty() && rows.back() + 1 == first) {
      first = rows.back();
      rows.pop_back();
    }
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                   entries_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    info_.erase(info_.begin() + static_cast<std::ptrdiff_t>(first),
                info_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    Changed();
    firstUnread_ = 0;
    emptyRow_ = false;
    endRemoveRows();
  }
}

// `before` counts in the old order, with the moved rows still in place. Moving row 0 of A B C D in
// front of 3 gives the order {1, 2, 0, 3}, that is B C A D, and newIndex {2, 0, 1, 3}.
void PlaylistModel::Move(std::vector<size_t> rows, size_t before) {
  rows = Sorted(std::move(rows), entries_.size());
  before = std::min(before, entries_.size());
  if (rows.empty()) return;
  // The new order: the rows that stay in front of `before`, the moved ones, then the rest.
  std::vector<char> moved(entries_.size(), 0);
  for (size_t r : rows) moved[r] = 1;
  std::vector<size_t> order;
  order.reserve(entries_.size());
  for (size_t i = 0; i < before; ++i)
    if (!moved[i]) order.push_back(i);
  order.insert(order.end(), rows.begin(), rows.end());
  for (size_t i = before; i < entries_.size(); ++i)
    if (!moved[i]) order.push_back(i);
  std::vector<size_t> newIndex(entries_.size());
  bool changed = false;
  for (size_t to = 0; to < order.size(); ++to) {
    newIndex[order[to]] = to;
    changed = changed || order[to] != to;
  }
  // Rows dropped where they already stand leave the order as it was, so no signal goes out and the
  // caches stay.
  if (!changed) return;

  emit layoutAboutToBeChanged();
  std::vector<std::string> now(entries_.size());
  std::vector<PlaylistEntryInfo> nowInfo(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    now[newIndex[i]] = std::move(entries_[i]);
    nowInfo[newIndex[i]] = std::move(info_[i]);
  }
  entries_ = std::move(now);
  info_ = std::move(nowInfo);
  Changed();
  firstUnread_ = 0;
  std::unordered_map<size_t, int> places;
  // The places are keyed by entry index, so each key moves along with its song.
  for (const auto& [entry, place] : queuePlaces_) places[newIndex[entry]] = place;
  queuePlaces_ = std::move(places);
  // Selection and current row stay on the entries the user marked.
  const QModelIndexList old = persistentIndexList();
  QModelIndexList renewed;
  renewed.reserve(old.size());
  for (const QModelIndex& at : old) {
    const auto row = static_cast<size_t>(at.row());
    renewed.append(row < newIndex.size() ? index(static_cast<int>(newIndex[row]), at.column()) : at);
  }
  changePersistentIndexList(old, renewed);
  emit layoutChanged();
  emit Reordered(newIndex);
}

// Rows of both the old and the new queue are repainted, so that an entry leaving the queue loses
// its mark. For an entry queued twice, emplace keeps the earlier place.
void PlaylistModel::ShowQueue(const std::deque<size_t>& queue) {
  std::unordered_map<size_t, int> places;
  for (size_t i = 0; i < queue.size(); ++i) places.emplace(queue[i], static_cast<int>(i + 1));
  std::vector<size_t> touched;
  for (const auto& [entry, place] : queuePlaces_) touched.push_back(entry);
  for (const auto& [entry, place] : places) touched.push_back(entry);
  queuePlaces_ = std::move(places);
  for (size_t entry : touched) {
    if (entry >= entries_.size()) continue;
    const QModelIndex at = index(static_cast<int>(entry), 0);
    emit dataChanged(at, at);
  }
}

int PlaylistModel::QueuePlace(size_t i) const {
  const auto at = queuePlaces_.find(i);
  return at == queuePlaces_.end() ? 0 : at->second;
}

// The budget counts files tried, found or not; known entries are passed over free of charge. An
// entry whose file was not found is left behind the mark and tried again only after something sets
// firstUnread_ back.
bool PlaylistModel::ReadSomeInfo(size_t budget) {
  size_t read = 0, learned = 0;
  while (firstUnread_ < info_.size() && read < budget) {
    PlaylistEntryInfo& info = info_[firstUnread_];
    if (!info.known) {
      SongTitle found;
      // A file not found stays unknown: it may be on a disk not plugged in yet.
      if (ReadSongTitle(entries_[firstUnread_], found)) {
        // A list file's title wins over the first track's name, not over karaoke tags.
        if (!found.title.empty() && (info.title.empty() || !found.artist.empty())) info.title = found.title;
        info.artist = found.artist;
        info.known = true;
        ++learned;
        // A search text made before the title was known is outdated; only this entry's is cleared.
        // When the cache is not empty it has one slot per entry, as Matches sizes it and Changed
        // empties it.
        if (!searchText_.empty()) searchText_[firstUnread_].clear();
      }
      ++read;
    }
    ++firstUnread_;
  }
  if (learned > 0) emit InfoRead();
  return firstUnread_ < info_.size();
}

void PlaylistModel::ReadInfoSoon() {
  if (readTimer_ == nullptr) {
    readTimer_ = new QTimer(this);
    readTimer_->setInterval(0);
    // About 10 ms of reading a turn, a few files at a time: the window answers between turns
    // however slow the disk.
    connect(readTimer_, &QTimer::timeout, this, [this] {
      QElapsedTimer turn;
      turn.start();
      bool more = true;
      while (more && turn.elapsed() < 10) more = ReadSomeInfo(8);
      // Without the stop, a timer of interval 0 would keep firing with nothing left to read.
      if (!more) readTimer_->stop();
    });
  }
  if (firstUnread_ < info_.size()) readTimer_->start();
}

// Builds the folded text on first use and keeps it. The line breaks stop a one-line needle from
// matching across two fields, and they make every built text non-empty, so that an empty one means
// not built yet.
bool PlaylistModel::Matches(size_t i, const QString& needle) const {
  if (searchText_.size() != entries_.size()) searchText_.assign(entries_.size(), QString());
  QString& text = searchText_[i];
  if (text.isEmpty()) {
    const PlaylistEntryInfo& info = info_[i];
    text = (ShownFileName(info.title) + QLatin1Char('\n') + ShownFileName(info.artist) + QLatin1Char('\n') +
            ShownFileName(StripFolder(entries_[i])))
               .toCaseFolded();
  }
  return text.contains(needle);
}

QString PlaylistModel::Cell(int row, int) const {
  return ShownFileName(entries_[static_cast<size_t>(row)]);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid() && entries_.empty() && !emptyRow_) return 0;
  return ListModel::rowCount(parent);
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
  // The empty row of an empty list has no entry behind it, so info_ and the queue must not be
  // asked about it.
  const bool entry = index.isValid() && index.row() < EntryCount();
  const int place = entry ? QueuePlace(static_cast<size_t>(index.row())) : 0;
  if (role == Qt::ToolTipRole) {
    // The whole path as a hint: the cell shortens a long one in the middle.
    QString path = Text(index.row(), index.column());
    if (entry) {
      const PlaylistEntryInfo& info = info_[static_cast<size_t>(index.row())];
      QString song = ShownFileName(info.title);
      if (!info.artist.empty()) song += QStringLiteral(" – ") + ShownFileName(info.artist);
      if (!info.title.empty()) path = song + QLatin1Char('\n') + path;
    }
    if (place == 0) return path;
    return QCoreApplication::translate("PlaylistModel", "Als Nächstes: %1.\n%2").arg(place).arg(path);
  }
  if (place > 0 && role == Qt::FontRole) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (place > 0 && role == Qt::BackgroundRole) return QBrush(QColor(0xFF, 0xF2, 0xB0));
  // The place in the queue in front of the path; Text and the grid's RowText keep the path alone.
  if (place > 0 && role == Qt::DisplayRole)
    return QStringLiteral("%1. ").arg(place) + ListModel::data(index, role).toString();
  return ListModel::data(index, role);
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = ListModel::flags(index);
  // The area below the rows has no valid index; a drop there is taken as a move to the end.
  if (!index.isValid()) return f | Qt::ItemIsDropEnabled;
  if (index.row() < EntryCount()) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

Qt::DropActions PlaylistModel::supportedDropActions() const {
  return Qt::MoveAction;
}

Qt::DropActions PlaylistModel::supportedDragActions() const {
  return Qt::MoveAction;
}

QStringList PlaylistModel::mimeTypes() const {
  return {kRowsMime};
}

QMimeData* PlaylistModel::mimeData(const QModelIndexList& indexes) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  std::vector<size_t> rows;
  for (const QModelIndex& at : indexes)
    if (at.isValid() && at.row() < EntryCount()) rows.push_back(static_cast<size_t>(at.row()));
  // Sorted also merges cells of the same row, so each row travels once.
  rows = Sorted(std::move(rows), entries_.size());
  for (size_t r : rows) out << static_cast<quint64>(r);
  auto* data = new QMimeData;
  data->setData(kRowsMime, bytes);
  return data;
}

bool PlaylistModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                    const QModelIndex&) const {
  return data != nullptr && action == Qt::MoveAction && data->hasFormat(kRowsMime);
}

bool PlaylistModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  std::vector<size_t> rows;
  QDataStream in(data->data(kRowsMime));
  while (!in.atEnd()) {
    quint64 r = 0;
    in >> r;
    // A cut-off number ends the drop before Move is called, so the list stays as it was.
    if (in.status() != QDataStream::Ok) return false;
    rows.push_back(static_cast<size_t>(r));
  }
  // Onto a row: in front of it; between rows: there; below the last: to the end.
  size_t before = entries_.size();
  if (row >= 0) {
    before = static_cast<size_t>(row);
  } else if (parent.isValid()) {
    before = static_cast<size_t>(parent.row());
  }
  // Row numbers from the stream need no range check here: Move drops those beyond the list and
  // limits `before` to its size.
  Move(std::move(rows), before);
  // The rows are moved here already; the view's removal after a move finds no removeRows.
  return true;
}

}  // namespace zelbrin
