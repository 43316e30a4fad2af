#pragma once
// The tempo box: a typed value outside the range is shown as wrong and kept for correcting,
// instead of being cut to a shorter number or silently put back.
#include <QSpinBox>

namespace zelbrin {

class TTempoBox : public QSpinBox {
  Q_OBJECT
 public:
  explicit TTempoBox(QWidget* parent = nullptr);

  /// True while the typed text is no tempo the box takes; the box is marked and says why.
  bool ShowsWrongInput() const { return wrong_; }

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool TypedIsValid() const;
  void MarkWrong(bool wrong);

  bool wrong_ = false;
};

}  // namespace zelbrin
