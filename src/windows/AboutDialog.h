#pragma once
// The about box.
//
// How the main window uses it (menu "Info"), modal, destroyed when closed:
//   TAboutForm about(supportAddress, donationPage, this);  about.exec();
// supportAddress and donationPage come from the settings file; an empty one hides its entries
// (the support lines, or the donation text and button). Only an http or https donation page is
// ever opened.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace zelbrin {

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  TAboutForm(const QString& supportAddress, const QString& donationPage, QWidget* parent = nullptr);

  QLabel* Label7 = nullptr;
  QLabel* Image2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* StaticText4 = nullptr;
  QPushButton* ButtonClose = nullptr;
  QLabel* LabelLicence = nullptr;

 private:
  void BitBtn1Click();

  QString donationPage_;
};

}  // namespace zelbrin
