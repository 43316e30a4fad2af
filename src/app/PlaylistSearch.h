#pragma once
// Search as you type over the playlist: the grid shows the entries whose title, artist or file
// name holds the text searched for.
#include <QSortFilterProxyModel>

namespace zelbrin {

class PlaylistModel;

class PlaylistSearchProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit PlaylistSearchProxy(PlaylistModel& playlist, QObject* parent = nullptr);

  /// Shows the entries that hold text in any letter case; empty shows them all.
  void SetSearchText(const QString& text);
  const QString& SearchText() const { return needle; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  PlaylistModel& playlist;
  QString needle;  // folded case
};

}  // namespace zelbrin
