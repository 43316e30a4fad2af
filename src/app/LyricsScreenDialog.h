#pragma once
// The lyrics screen's settings: its colours, its font and a picture behind the lines.
#include <QDialog>
#include <array>

#include "display/LyricsScreenLook.h"

class QCheckBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelbrin {

class TLyricsScreenDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Part { Background, Text, Sung, Preview };

  explicit TLyricsScreenDialog(const LyricsScreenLook& look, QWidget* parent = nullptr);

  const LyricsScreenLook& Look() const { return look_; }
  void SetColour(Part part, const QColor& colour);
  /// Takes the picture at path when it can be read; otherwise the dialog says why and keeps the
  /// picture it had. An empty path takes the picture away.
  bool ChoosePicture(const QString& path);
  /// What the dialog says about the picture (why it could not be taken); empty when all is well.
  QString PictureNote() const;

 signals:
  /// Every change, so that an open lyrics screen shows it at once.
  void LookChanged(const LyricsScreenLook& look);

 private:
  QColor& Colour(Part part);
  /// The controls as look_ is.
  void ShowLook();
  void Changed();

  LyricsScreenLook look_;
  std::array<QPushButton*, 4> colourButtons_{};
  QFontComboBox* font_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QLineEdit* picture_ = nullptr;
  QLabel* pictureNote_ = nullptr;
};

}  // namespace zelbrin
