#include "app/StresstestProgressWin.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace zelbrin {

TStresstestForm::TStresstestForm(const QWidget* over)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Stresstest Progress"));
  Label1 = new QLabel(QStringLiteral("Testing file 1 of many"), this);
  // Room for the three lines of the summary in this system's font.
  const int summaryHeight = 3 * Label1->fontMetrics().lineSpacing() + 4;
  const int grow = std::max(0, summaryHeight - 34);
  setFixedSize(609, 131 + grow);
  Label1->setGeometry(16, 8, 576, 34 + grow);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelFilename = new QLabel(QStringLiteral("Filename"), this);
  LabelFilename->setGeometry(16, 44 + grow, 576, 18);
  ProgressBarStresstest = new QProgressBar(this);
  ProgressBarStresstest->setGeometry(16, 66 + grow, 576, 16);
  ProgressBarStresstest->setTextVisible(false);
  ProgressBarStresstest->setRange(0, 0);
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonStop = new QPushButton(tr("Abbrechen"), this);
  // The buttons keep their right edge and grow to their text, which a larger font or another
  // language makes wider or taller.
  const int buttonWidth = std::max({80, ButtonOK->sizeHint().width(), ButtonStop->sizeHint().width()});
  const int buttonHeight = std::max({28, ButtonOK->sizeHint().height(), ButtonStop->sizeHint().height()});
  setFixedHeight(height() + buttonHeight - 28);
  ButtonStop->setGeometry(592 - buttonWidth, 94 + grow, buttonWidth, buttonHeight);
  ButtonOK->setGeometry(ButtonStop->x() - 16 - buttonWidth, 94 + grow, buttonWidth, buttonHeight);
  connect(ButtonStop, &QPushButton::clicked, this, &TStresstestForm::ButtonStopClick);
  // The run's final wait ends as soon as OK goes down; the release then closes the window.
  connect(ButtonOK, &QPushButton::pressed, this, &TStresstestForm::ButtonOKMouseDown);
  connect(ButtonOK, &QPushButton::clicked, this, &TStresstestForm::ButtonOKClick);
  FormCreate();
  if (over != nullptr) PlaceOver(over);
}

void TStresstestForm::PlaceOver(const QWidget* over) {
  // The run shrinks the main window first, so centring alone can put this window off-screen.
  QPoint at = over->frameGeometry().center() - rect().center();
  if (const QScreen* screen = over->screen()) {
    const QRect room = screen->availableGeometry();
    // QRect::right() is the last column inside, hence the + 1: on columns 0 to 1919 a width of 609
    // allows x from 0 to 1311. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp does not permit; a window wider than the area then starts at its left
    // edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - height())));
  }
  move(at);
}

void TStresstestForm::FormCreate() {
  StopRequested = false;
  ButtonOK->setEnabled(false);
}

void TStresstestForm::RequestStop() {
  if (StopRequested) return;
  // Set before emitting, so a slot that closes the window at once comes back here and returns
  // without a second signal.
  StopRequested = true;
  emit StopAsked();
}

void TStresstestForm::ButtonStopClick() {
  RequestStop();
}

void TStresstestForm::ButtonOKMouseDown() {
  RequestStop();
}

void TStresstestForm::ButtonOKClick() {
  close();
}

void TStresstestForm::ShowFinished(const QString& summary) {
  Label1->setText(summary);
  LabelFilename->clear();
  ButtonOK->setEnabled(true);
  ButtonStop->hide();
}

void TStresstestForm::closeEvent(QCloseEvent* event) {
  RequestStop();
  QWidget::closeEvent(event);
}

}  // namespace zelbrin
