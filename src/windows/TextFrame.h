#pragma once
// One tab of the text lists window: a grid of one text chain and the button that saves it.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QPushButton;
class QTableView;

namespace zelbrin {

struct R_TEXT_NODE;
class TSMF;
class TTextList;
class TextListModel;

/// Sizes that differ between the tabs (pixels at 96 PPI).
struct TextFrameDesign {
  int Column0 = 28;
  int Column2 = 62;
  bool SmallGridFont = true;  // 10-pixel characters in the grid and its titles
  int PanelHeight = 42;
  int ButtonLeft = 10;
  int ButtonWidth = 388;
  int ButtonHeight = 39;
};

class TTextFrame1 : public QWidget {
  Q_OBJECT
 public:
  explicit TTextFrame1(const TextFrameDesign& design = {}, QWidget* parent = nullptr);

  /// Lists the whole chain that node belongs to. kind is the meta-event type of the texts (5
  /// lyrics and 1 texts can be saved). Without a song the save button is disabled. ppi is that of
  /// the monitor showing the main window. title is not shown; screen readers name the grid with it.
  void InitList(const QString& title, uint8_t kind, int ppi, const TSMF* song, R_TEXT_NODE* node);
  void FillTextGrid(R_TEXT_NODE* node);
  void ButtonSaveAsTextClick();
  /// Asks where the export goes, proposing a path; an empty answer saves nothing. A file dialog
  /// unless a test puts its own answer here.
  std::function<QString(const QString& proposed)> ChooseExportFile;

  uint8_t ListKind = 0;
  const TTextList* SourceList = nullptr;
  QTableView* TextGrid = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* ButtonSaveAsText = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FrameResize();
  void TextGridClick();

  TextListModel* model_ = nullptr;
  std::string songFileName_;
  uint16_t division_ = 0;
  int timeColumnWidth_ = 0;  // as designed; wider only for a time that would not fit
};

}  // namespace zelbrin
