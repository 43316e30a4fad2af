/*
 * Opens a tall window whose four tabs each list one chain of the song's texts. ShowTextListsWindow
 * fills the tabs before it shows the form; showing then queues WmAfterShow, which moves the form
 * to the right screen edge, and each activation goes back to the first tab.
 */
#include "windows/TextWindow.h"

#include <QEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "windows/WindowPlacement.h"

namespace zelbrin {

namespace {

constexpr int kDesignWidth = 502;
constexpr int kDesignHeight = 1064;
// Room left above a panel along the bottom edge.
constexpr int kBottomGap = 48;

constexpr TextFrameDesign kLyricsDesign{};
constexpr TextFrameDesign kMarkerDesign{35, 114, false, 42, 10, 388, 39};
constexpr TextFrameDesign kCueDesign{28, 91, false, 34, 8, 310, 31};

}  // namespace

TEditForm::TEditForm(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Edit Window");
  QFont font = this->font();
  font.setPixelSize(13);
  setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1);
  TextFrame1_1 = new TTextFrame1(kLyricsDesign, PageControl1);
  TextFrame1_2 = new TTextFrame1(kLyricsDesign, PageControl1);
  TextFrame1_3 = new TTextFrame1(kMarkerDesign, PageControl1);
  TextFrame1_4 = new TTextFrame1(kCueDesign, PageControl1);
  PageControl1->addTab(TextFrame1_1, "Lyrics");
  PageControl1->addTab(TextFrame1_2, "Text");
  PageControl1->addTab(TextFrame1_3, tr("Markertext"));
  PageControl1->addTab(TextFrame1_4, tr("Cuepoint-Text"));
  resize(kDesignWidth, kDesignHeight);
}

bool TEditForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

void TEditForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as after minimizing; they neither
  // move the window nor beep.
  if (!event->spontaneous()) FormShow();
}

void TEditForm::FormShow() {
  // Placed once the window system has shown it, so that it is not placed again over it.
  QMetaObject::invokeMethod(this, &TEditForm::WmAfterShow, Qt::QueuedConnection);
  MessageBeep();
}

void TEditForm::WmAfterShow() {
  // At the right edge of the screen, from the top down to 48 pixels above a bottom panel.
  const ScreenArea area = ScreenAreaOf(this);
  // right() is the last pixel inside the screen, hence the + 1. On a screen 1920 pixels wide
  // starting at 0, a frame of 512 gets left = 1407 and leaves the last pixel column free.
  const int left = area.Screen.right() + 1 - frameGeometry().width() - 1;
  // With a free area from 0 and a panel top at 1040 this gives 992. resize() counts without the
  // frame, so a title bar takes its height out of the 48 pixels.
  const int height =
      std::max(area.BottomPanelTop() - kBottomGap - area.Available.top(), minimumSizeHint().height());
  move(left, area.Available.top());
  resize(width(), height);
}

void TEditForm::FormActivate() {
  PageControl1->setCurrentIndex(0);
}

TEditForm* ShowTextListsWindow(const TSMF* song, int ppi) {
  if (song == nullptr) return nullptr;
  auto* form = new TEditForm;
  const TTextList& texts = song->MyTextList;
  // The number must match the chain: the frame chooses the column title and the save function by
  // it, not by the texts.
  form->TextFrame1_1->InitList("Lyrik-Liste", 5, ppi, song, texts.LyricChain);
  form->TextFrame1_2->InitList("Text-Liste", 1, ppi, song, texts.TextChain);
  form->TextFrame1_3->InitList("Markertext-Liste", 6, ppi, song, texts.MarkerChain);
  form->TextFrame1_4->InitList("Cuepoint-Text-Liste", 7, ppi, song, texts.CueChain);
  form->show();
  return form;
}

}  // namespace zelbrin
