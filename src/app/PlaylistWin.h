#pragma once
// The playlist window: a one-column grid of the playlist's paths, a button that adds a file, a
// context menu that moves and deletes entries, and files or folders dropped onto it; below the
// first strip the ways to fill, search and play the list.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/PlaylistOptions.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace zelbrin {

class PlaylistModel;
class PlaylistSearchProxy;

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
  /// Appends path (bytes) when it is a ".mid" or ".kar" file, the add button's rule; true when
  /// it was added.
  bool AddChosenFile(const std::string& path);
  /// Adds files (any kind of MIDI file) and the MIDI files below folders (bytes), in the given
  /// order; returns how many entries were added.
  int AddDroppedFiles(const std::vector<std::string>& paths);
  /// "Dateien hinzufügen": several files from one dialog.
  void AddFilesClick();
  /// "Ordner hinzufügen": a folder with its subfolders.
  void AddFolderClick();
  /// "Liste leeren": asks first (ConfirmClear), then empties the list.
  void ClearClick();
  void PlaylistGridSelectCell(int aRow);
  void PopupMenu1Popup();
  void PMupClick();
  void PMdownClick();
  void PMdeleteClick();
  /// "als Nächstes spielen": the marked entries wait to play after the song playing.
  void PMplayNextClick();
  void FillGrid();

  /// The entries (from 0) marked in the grid, in list order; the selected row when none is.
  std::vector<size_t> MarkedEntries() const;
  /// Marks the entries in the grid (tests, and after a search).
  void MarkEntries(const std::vector<size_t>& entries);

  /// Shows only the entries whose title, artist or file name holds text (any letter case).
  void SetSearchText(const QString& text);
  /// Entries the grid shows under the search, in list order.
  std::vector<size_t> ShownEntries() const;

  /// The lists button names the list shown.
  void ShowListName(const QString& name);
  /// Appends the entries of the M3U or M3U8 list file (bytes); a note says what was passed over
  /// and which files are missing. False, with a message, when the file cannot be read.
  bool ImportM3u(const std::string& file);
  /// Writes the list to file (bytes) as M3U; with relative, songs below the file's folder are
  /// named from there. False, with a message, when it cannot be written.
  bool ExportM3u(const std::string& file, bool relative);
  void ImportClick();
  void ExportClick();
  /// Export writes paths below the list's folder relative to it.
  QAction* ExportRelative = nullptr;

  /// The controls show options; no OptionsChanged is sent for it.
  void ShowOptions(const PlaylistOptions& options);
  PlaylistOptions Options() const;

  /// Asked before the list is emptied; true goes on. Tests answer without a box.
  std::function<bool()> ConfirmClear;

  int32_t SelectedRow = 1;
  QPushButton* Button1 = nullptr;
  QLabel* LabelHint = nullptr;
  QToolButton* ButtonAddFiles = nullptr;
  QToolButton* ButtonAddFolder = nullptr;
  QToolButton* ButtonClear = nullptr;
  QToolButton* ButtonLists = nullptr;  // named lists, import and export
  QMenu* ListsMenu = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QComboBox* RepeatBox = nullptr;
  QCheckBox* ShuffleBox = nullptr;
  QSpinBox* GapSpin = nullptr;
  QToolButton* ButtonPlayNext = nullptr;
  QTableView* PlaylistGrid = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* PMup = nullptr;
  QAction* PMdown = nullptr;
  QAction* PMdelete = nullptr;
  QAction* PMplayNext = nullptr;

 signals:
  /// The user changed repeat, shuffle or the gap.
  void OptionsChanged(const zelbrin::PlaylistOptions& options);
  /// The user asked for these entries to play next, in this order.
  void PlayNextRequested(const std::vector<size_t>& entries);
  /// The lists menu is about to open: its owner fills in the named lists.
  void ListsMenuAboutToShow(QMenu* menu);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate();
  void BuildControls(QWidget* strip);
  void SendOptions();
  // Grid row (from 0) <-> entry, through the search filter.
  int EntryOfGridRow(int row) const;

  PlaylistModel& playlist;
  std::string& lastFolder;
  PlaylistSearchProxy* search = nullptr;
  bool showingOptions = false;
};

/// Creates the playlist window (no owner; visible at once) with the given caption.
TPlaylistForm* ShowPlaylistWindow(PlaylistModel& playlist, std::string& lastFolder, const QString& caption);

}  // namespace zelbrin
