/*
 * Builds a modal about box of fixed size and opens the donation page when its picture button is
 * clicked. The constructor places every child at absolute pixel positions on a white panel, then
 * decides from the two configured texts which entries are shown, and finally connects the buttons.
 * The helpers above it paint the two pictures and prepare fonts in pixels, so that text and boxes
 * keep the same proportions. The donation text is stored unchecked and is only examined at the
 * click.
 */
#include "windows/AboutDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

namespace zelbrin {

namespace {

constexpr int kClientWidth = 424;
constexpr int kClientHeight = 244;

// Works on a copy, so the widget's own font is untouched until the result is set. An empty family
// keeps the family of base.
QFont PixelFont(const QFont& base, int pixels, const QString& family = {}) {
  QFont font = base;
  if (!family.isEmpty()) font.setFamily(family);
  font.setPixelSize(pixels);
  return font;
}

// The program's name on a blue band: our own picture, drawn rather than shipped.
QPixmap BannerPicture(const QSize& size) {
  QPixmap picture(size);
  QPainter painter(&picture);
  QLinearGradient band(0, 0, size.width(), 0);
  band.setColorAt(0, QColor(20, 40, 110));
  band.setColorAt(1, QColor(60, 120, 200));
  // A new pixmap holds undefined pixels; this fill covers all of it before the text is drawn.
  painter.fillRect(picture.rect(), band);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  // Integer arithmetic: a banner 57 pixels high gets letters of 57 * 3 / 5 = 34 pixels.
  font.setPixelSize(size.height() * 3 / 5);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter, "Zelbrin");
  return picture;
}

// A heart with the word "Donate" for the donation button.
QPixmap DonatePicture(const QSize& size) {
  QPixmap picture(size);
  picture.fill(QColor(255, 246, 214));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // All heart measures scale with the height. At 170 x 78, r is 13 and the centre lies at (85,
  // 29.64), so the lower tip is at about y = 50, just above the word, whose strip starts at 78 * 2
  // / 3 = 52.
  const qreal r = size.height() / 6.0;
  const QPointF centre(size.width() / 2.0, size.height() * 0.38);
  QPainterPath heart;
  heart.moveTo(centre + QPointF(0, r * 1.6));
  // The first curve runs from the lower tip up the left side to the notch, the second returns down
  // the right side. Their control points mirror each other, which closes the outline and keeps it
  // symmetric.
  heart.cubicTo(centre + QPointF(-r * 2.4, 0), centre + QPointF(-r * 1.2, -r * 1.8), centre);
  heart.cubicTo(centre + QPointF(r * 1.2, -r * 1.8), centre + QPointF(r * 2.4, 0),
                centre + QPointF(0, r * 1.6));
  painter.fillPath(heart, QColor(200, 30, 50));
  painter.setPen(QColor(90, 60, 20));
  QFont font = painter.font();
  font.setPixelSize(size.height() / 5);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3), Qt::AlignCenter,
                   "Donate");
  return picture;
}

QLabel* CentredText(const QString& text, const QRect& place, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(PixelFont(label->font(), 12));
  return label;
}

}  // namespace

TAboutForm::TAboutForm(const QString& supportAddress, const QString& donationPage, QWidget* parent)
    : QDialog(parent), donationPage_(donationPage) {
  setWindowTitle("About this Program");
  setFixedSize(kClientWidth, kClientHeight);

  auto* panel = new QWidget(this);
  panel->setGeometry(8, 6, 410, 232);
  // A plain child widget does not paint its palette's background without this, so the white would
  // not show. The labels created on the panel inherit the palette and stay black on white under a
  // dark desktop theme too.
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(white);

  Label7 = new QLabel("Software written by", panel);
  Label7->setFont(PixelFont(Label7->font(), 16, "Arial"));
  // Centred where the design put it, with room for wider fonts than the design's.
  Label7->setGeometry(16, 11, 381, 22);
  Label7->setAlignment(Qt::AlignCenter);
  Image2 = new QLabel(panel);
  Image2->setGeometry(16, 38, 381, 57);
  Image2->setScaledContents(true);
  // The picture takes its size from the label, so the geometry has to be set before this call.
  Image2->setPixmap(BannerPicture(Image2->size()));

  BitBtn1 = new QPushButton(panel);
  BitBtn1->setGeometry(16, 104, 178, 86);
  BitBtn1->setIcon(DonatePicture(QSize(170, 78)));
  // Must equal the size of the drawn picture, or the button would show it at another scale. It
  // leaves 4 pixels of the 178 x 86 button on each side.
  BitBtn1->setIconSize(QSize(170, 78));
  // The button carries only a picture, so a screen reader needs this name to announce it.
  BitBtn1->setAccessibleName(tr("Spenden"));
  StaticText2 =
      CentredText("This software is free so please donate to help support the software and site costs.",
                  QRect(202, 98, 200, 50), panel);
  StaticText3 = CentredText("For support and questions", QRect(202, 148, 200, 16), panel);
  StaticText4 = CentredText("please write to " + supportAddress, QRect(202, 164, 200, 32), panel);
  ButtonClose = new QPushButton("OK", panel);
  ButtonClose->setGeometry(160, 200, 88, 24);
  ButtonClose->setFont(PixelFont(ButtonClose->font(), 12));
  ButtonClose->setDefault(true);
  // Beside the button, where the design leaves room in every variant of the box.
  LabelLicence = new QLabel("Free software under the GNU GPL, version 3 or later", panel);
  LabelLicence->setGeometry(10, 198, 146, 28);
  LabelLicence->setWordWrap(true);
  LabelLicence->setFont(PixelFont(LabelLicence->font(), 10));

  // Entries whose setting is empty are left out.
  const bool hasSupport = !supportAddress.trimmed().isEmpty();
  StaticText3->setVisible(hasSupport);
  StaticText4->setVisible(hasSupport);
  const bool hasDonation = !donationPage.trimmed().isEmpty();
  BitBtn1->setVisible(hasDonation);
  StaticText2->setVisible(hasDonation);

  connect(BitBtn1, &QPushButton::clicked, this, &TAboutForm::BitBtn1Click);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

  if (parent != nullptr) {
    // window() finds the top-level window even when parent is a control inside it. For a frame of
    // 800 x 600 at (100, 100) the centre is (499, 399); minus (211, 121), half of this box, the
    // result is (288, 278).
    const QRect over = parent->window()->frameGeometry();
    move(over.center() - rect().center());
  }
}

void TAboutForm::BitBtn1Click() {
  // The page comes from the settings file: only a web address is handed to the browser, never
  // a local file or a program.
  const QUrl url(donationPage_.trimmed(), QUrl::StrictMode);
  // QUrl stores the scheme in lower case, so capitals in the setting do not matter. A text without
  // a scheme, or with one but no host, is dropped silently and the dialog stays open.
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") || url.host().isEmpty()) return;
  QDesktopServices::openUrl(url);
}

}  // namespace zelbrin
