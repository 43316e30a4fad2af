#include "app/StresstestProgressWin.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zelbrin {

TStresstestForm::TStresstestForm(const QWidget* over)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Stresstest Progress"));
  setFixedSize(609, 131);
  Label1 = new QLabel(QStringLiteral("Testing file 1 of many"), this);
  Label1->setGeometry(16, 8, 576, 34);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelFilename = new QLabel(QStringLiteral("Filename"), this);
  LabelFilename->setGeometry(16, 44, 576, 18);
  ProgressBarStresstest = new QProgressBar(this);
  ProgressBarStresstest->setGeometry(16, 66, 576, 16);
  ProgressBarStresstest->setTextVisible(false);
  ProgressBarStresstest->setRange(0, 0);
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setGeometry(416, 94, 80, 28);
  ButtonStop = new QPushButton(QStringLiteral("Abbrechen"), this);
  ButtonStop->setGeometry(512, 94, 80, 28);
  connect(ButtonStop, &QPushButton::clicked, this, &TStresstestForm::ButtonStopClick);
  // The run's final wait ends as soon as OK goes down; the release then closes the window.
  connect(ButtonOK, &QPushButton::pressed, this, &TStresstestForm::ButtonOKMouseDown);
  connect(ButtonOK, &QPushButton::clicked, this, &TStresstestForm::ButtonOKClick);
  FormCreate();
  if (over != nullptr) move(over->frameGeometry().center() - rect().center());
}

void TStresstestForm::FormCreate() {
  StopRequested = false;
  ButtonOK->setEnabled(false);
}

void TStresstestForm::RequestStop() {
  if (StopRequested) return;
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
