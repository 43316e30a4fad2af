#pragma once
// The playlist: file names as bytes in playing order, one grid row each. The main window owns it
// and plays from it; the playlist window shows and edits it.
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/PlaylistEntryInfo.h"
#include "windows/ListModel.h"

class QTimer;

namespace zelbrin {

class PlaylistModel : public ListModel {
  Q_OBJECT
 public:
  explicit PlaylistModel(QObject* parent = nullptr);

  const std::vector<std::string>& Entries() const { return entries_; }
  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  /// Entry i (from 0); i < Size().
  const std::string& Entry(size_t i) const { return entries_[i]; }

  /// What is known of entry i's song (i < Size()).
  const PlaylistEntryInfo& Info(size_t i) const { return info_[i]; }
  const std::vector<PlaylistEntryInfo>& Infos() const { return info_; }

  /// Replaces the whole list; infos (when not empty) go with the entries of the same index.
  void SetEntries(std::vector<std::string> entries, std::vector<PlaylistEntryInfo> infos = {});
  /// Appends paths at the end, in their order; titles (when given) are those a list file names.
  void Append(const std::vector<std::string>& paths, const std::vector<std::string>* titles = nullptr);
  /// Reads the title and artist of up to budget entries not read yet; true while some are left.
  bool ReadSomeInfo(size_t budget);
  /// Reads what is not known yet a little at a time from the event loop, so that a large drop
  /// or an old list does not stall the window.
  void ReadInfoSoon();
  /// Exchanges entries a and b (both < Size()).
  void Swap(size_t a, size_t b);
  /// Takes entry i (< Size()) out of the list.
  void Remove(size_t i);
  /// Takes the given entries out (any order; indexes not in the list are passed over).
  void RemoveSome(std::vector<size_t> rows);
  /// Moves the given entries, in their list order, in front of entry `before` (Size(): to the end).
  void Move(std::vector<size_t> rows, size_t before);
  /// Shows the list afresh, as a newly made grid does: an empty list as one empty row.
  void Refill();
  /// Marks the entries waiting to play next, first due first.
  void ShowQueue(const std::deque<size_t>& queue);
  /// Place (from 1) of entry i in the queue; 0 when it does not wait.
  int QueuePlace(size_t i) const;

  /// True when entry i's title, artist or file name holds needle, which is in folded case.
  bool Matches(size_t i, const QString& needle) const;

  int EntryCount() const override { return static_cast<int>(entries_.size()); }
  QString Cell(int row, int column) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Dragging rows within the grid moves them.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  /// SetEntries put another list in place of the one before.
  void Replaced();
  /// Titles and artists of some entries were read.
  void InfoRead();
  /// The entries were put in a new order: entry i now stands at newIndex[i].
  void Reordered(const std::vector<size_t>& newIndex);

 private:
  // Any change of the entries: the search texts are made again when next needed.
  void Changed() { searchText_.clear(); }

  std::vector<std::string> entries_;
  std::vector<PlaylistEntryInfo> info_;  // one per entry
  size_t firstUnread_ = 0;               // no entry before it waits to be read
  QTimer* readTimer_ = nullptr;
  mutable std::vector<QString> searchText_;  // folded title, artist and file name per entry
  // A new grid shows an empty list as one empty row; deleting the last entry leaves none.
  bool emptyRow_ = true;
  std::unordered_map<size_t, int> queuePlaces_;
};

}  // namespace zelbrin
