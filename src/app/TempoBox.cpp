#include "app/TempoBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

namespace zelbrin {

TTempoBox::TTempoBox(QWidget* parent) : QSpinBox(parent) {
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (wrong_ && TypedIsValid()) MarkWrong(false);
  });
}

QValidator::State TTempoBox::validate(QString& text, int& pos) const {
  const QValidator::State state = QSpinBox::validate(text, pos);
  // Any text may stand while it is typed: the digits of "300" are not cut to "30".
  return state == QValidator::Acceptable ? state : QValidator::Intermediate;
}

bool TTempoBox::TypedIsValid() const {
  QString text = lineEdit()->text();
  int pos = 0;
  return QSpinBox::validate(text, pos) == QValidator::Acceptable;
}

void TTempoBox::MarkWrong(bool wrong) {
  wrong_ = wrong;
  setStyleSheet(wrong ? QStringLiteral("QSpinBox { background: #ffd0d0; color: #a00000; }") : QString());
  if (wrong) {
    const QString why = tr("Tempo von %1 bis %2 %").arg(minimum()).arg(maximum());
    QToolTip::showText(mapToGlobal(QPoint(0, height())), why, this);
  } else {
    QToolTip::hideText();
  }
}

void TTempoBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && wrong_) {
    // Esc gives the typed text up: the box shows the tempo that holds.
    lineEdit()->setText(textFromValue(value()) + suffix());
    MarkWrong(false);
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !TypedIsValid()) {
    MarkWrong(true);
    return;
  }
  QSpinBox::keyPressEvent(event);
}

void TTempoBox::focusOutEvent(QFocusEvent* event) {
  // Leaving the box would put the last tempo back without a word: the text stays, marked.
  if (!TypedIsValid()) {
    MarkWrong(true);
    QWidget::focusOutEvent(event);
    return;
  }
  QSpinBox::focusOutEvent(event);
}

}  // namespace zelbrin
