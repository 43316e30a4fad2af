/*
 * Lets the user edit the look of the full-screen lyrics: four colours, font, bold and a background
 * picture. The dialog works on its own copy, look_; an accepted edit changes that copy and then
 * emits LookChanged with the whole look, so a listener can follow while the dialog is open.
 * ShowLook carries look_ back into the widgets with the font and bold signals held off. OK and
 * Cancel only close the dialog and send no look themselves.
 */
#include "app/LyricsScreenDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zelbrin {

namespace {

// One index ties this table to the row names in the constructor and to colourButtons_, so the
// three must keep the same order: index 2 is the sung text in each.
constexpr TLyricsScreenDialog::Part kParts[] = {
    TLyricsScreenDialog::Part::Background, TLyricsScreenDialog::Part::Text, TLyricsScreenDialog::Part::Sung,
    TLyricsScreenDialog::Part::Preview};

// Framed, so that a colour near the button's own still shows.
QIcon Swatch(const QColor& colour) {
  QPixmap swatch(40, 16);
  swatch.fill(colour);
  QPainter painter(&swatch);
  painter.setPen(Qt::black);
  // A one-pixel outline reaches one pixel past the given width and height, so 39 by 15 ends on the
  // last column and row of the 40 by 16 picture.
  painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
  painter.end();
  return QIcon(swatch);
}

}  // namespace

TLyricsScreenDialog::TLyricsScreenDialog(const LyricsScreenLook& look, QWidget* parent)
    : QDialog(parent), look_(look) {
  setWindowTitle(tr("Karaoke-Vollbild einrichten"));
  auto* form = new QFormLayout;
  const QString names[] = {tr("Hintergrund:"), tr("Text:"), tr("Gesungener Text:"), tr("Nächste Zeile:")};
  for (size_t i = 0; i < colourButtons_.size(); ++i) {
    auto* button = new QPushButton(this);
    button->setIconSize(QSize(40, 16));
    // The title is captured by value because names is gone once the constructor returns.
    connect(button, &QPushButton::clicked, this, [this, i, title = names[i]] {
      const QColor chosen = QColorDialog::getColor(Colour(kParts[i]), this, title);
      // Cancelling the colour dialog gives an invalid colour, which leaves the look as it was.
      if (chosen.isValid()) SetColour(kParts[i], chosen);
    });
    colourButtons_[i] = button;
    form->addRow(names[i], button);
  }
  font_ = new QFontComboBox(this);
  connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
    look_.fontFamily = font.family();
    Changed();
  });
  bold_ = new QCheckBox(tr("Fett"), this);
  connect(bold_, &QCheckBox::toggled, this, [this](bool on) {
    look_.bold = on;
    Changed();
  });
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(font_, 1);
  fontRow->addWidget(bold_);
  form->addRow(tr("Schrift:"), fontRow);

  picture_ = new QLineEdit(this);
  picture_->setReadOnly(true);
  picture_->setPlaceholderText(tr("kein Bild"));
  auto* choose = new QPushButton(tr("Wählen…"), this);
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Hintergrundbild"), QFileInfo(look_.picture).path(),
                                     tr("Bilder (*.png *.jpg *.jpeg *.bmp *.webp)"));
    if (!path.isEmpty()) ChoosePicture(path);
  });
  auto* none = new QPushButton(tr("Kein Bild"), this);
  // The empty path skips the reading test in ChoosePicture and clears the picture.
  connect(none, &QPushButton::clicked, this, [this] { ChoosePicture(QString()); });
  auto* pictureRow = new QHBoxLayout;
  pictureRow->addWidget(picture_, 1);
  pictureRow->addWidget(choose);
  pictureRow->addWidget(none);
  form->addRow(tr("Hintergrundbild:"), pictureRow);
  pictureNote_ = new QLabel(this);
  pictureNote_->setWordWrap(true);
  pictureNote_->setStyleSheet(QStringLiteral("color: #c00000"));
  pictureNote_->hide();
  form->addRow(QString(), pictureNote_);
  auto* hint =
      new QLabel(tr("Der Text bekommt einen dunklen Rand und bleibt so auch auf einem Bild lesbar."), this);
  hint->setWordWrap(true);
  form->addRow(QString(), hint);

  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] {
    // Back to a default-constructed look, not to the one the dialog was opened with.
    look_ = LyricsScreenLook{};
    pictureNote_->hide();
    ShowLook();
    Changed();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Needs all the widgets above, and comes before the size hint is asked so that the hint counts
  // the filled-in texts.
  ShowLook();
  resize(std::max(520, sizeHint().width()), sizeHint().height());
}

// Returns a reference into look_, so SetColour writes through it; Preview leaves the switch and is
// answered by the last line.
QColor& TLyricsScreenDialog::Colour(Part part) {
  switch (part) {
    case Part::Background:
      return look_.background;
    case Part::Text:
      return look_.text;
    case Part::Sung:
      return look_.sung;
    case Part::Preview:
      break;
  }
  return look_.preview;
}

void TLyricsScreenDialog::SetColour(Part part, const QColor& colour) {
  Colour(part) = colour;
  ShowLook();
  Changed();
}

bool TLyricsScreenDialog::ChoosePicture(const QString& path) {
  if (!path.isEmpty()) {
    // The picture is decoded in full as a test, but only its path is kept. On failure look_ stays
    // unchanged and no signal goes out.
    QImageReader reader(path);
    if (reader.read().isNull()) {
      // Both texts go into one arg call, so a "%2" within a file name is not taken for the second
      // placeholder.
      pictureNote_->setText(tr("Das Bild \u201E%1\u201C kann nicht gelesen werden: %2")
                                .arg(QFileInfo(path).fileName(), reader.errorString()));
      pictureNote_->show();
      return false;
    }
  }
  pictureNote_->hide();
  pictureNote_->clear();
  look_.picture = path;
  ShowLook();
  Changed();
  return true;
}

QString TLyricsScreenDialog::PictureNote() const {
  // isHidden asks about the label itself, so the note is also reported while the dialog is not on
  // screen.
  return pictureNote_->isHidden() ? QString() : pictureNote_->text();
}

void TLyricsScreenDialog::ShowLook() {
  for (size_t i = 0; i < colourButtons_.size(); ++i) {
    const QColor colour = Colour(kParts[i]);
    colourButtons_[i]->setIcon(Swatch(colour));
    colourButtons_[i]->setText(colour.name());
  }
  // Without the blockers, filling the boxes would run the handlers that write look_ and emit
  // LookChanged, before the remaining widgets are up to date.
  const QSignalBlocker quietFont(font_);
  const QSignalBlocker quietBold(bold_);
  font_->setCurrentFont(QFont(look_.fontFamily));
  bold_->setChecked(look_.bold);
  picture_->setText(look_.picture);
}

void TLyricsScreenDialog::Changed() {
  emit LookChanged(look_);
}

}  // namespace zelbrin
