#pragma once
// The playlist window: a one-column grid of the playlist's paths, a button that adds a file, a
// context menu that moves and deletes entries, and files or folders dropped onto it.
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace zelbrin {

class PlaylistModel;

class TPlaylistForm : public QWidget {
  Q_OBJECT
 public:
  /// Shows and edits playlist in place; lastFolder is the main window's folder of the last chosen
  /// file.
  TPlaylistForm(PlaylistModel& playlist, std::string& lastFolder);

  /// Grid rows, the header row included (an empty playlist shows one empty row: 2).
  int RowCount() const;
  /// Text of grid row r as shown; row 0 is the header.
  QString RowText(int r) const;

  /// Runs the open dialog and adds the chosen file.
  void Button1Click();
  /// Appends path (bytes) when it names a MIDI file (IsMidiFileName); true when it was added.
  bool AddChosenFile(const std::string& path);
  /// Adds dropped files and the MIDI files below dropped folders (bytes), in the given order;
  /// returns how many entries were added.
  int AddDroppedFiles(const std::vector<std::string>& paths);
  void PlaylistGridSelectCell(int aRow);
  void PopupMenu1Popup();
  void PMupClick();
  void PMdownClick();
  void PMdeleteClick();
  void FillGrid();

  int32_t SelectedRow = 1;
  QPushButton* Button1 = nullptr;
  QLabel* LabelHint = nullptr;
  QTableView* PlaylistGrid = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* PMup = nullptr;
  QAction* PMdown = nullptr;
  QAction* PMdelete = nullptr;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate();

  PlaylistModel& playlist;
  std::string& lastFolder;
};

/// Creates the playlist window (no owner; visible at once) with the given caption.
TPlaylistForm* ShowPlaylistWindow(PlaylistModel& playlist, std::string& lastFolder, const QString& caption);

}  // namespace zelbrin
