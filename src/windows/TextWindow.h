#pragma once
// The text lists window: a song's lyrics, texts, markers and cue points, one tab each.
//
// How the main window uses it (keep the pointer in a QPointer<TEditForm> TextListsForm):
//   menu "Text und Lyrics":  if (TextListsForm) { TextListsForm->show(); TextListsForm->raise(); }
//                            else TextListsForm = ShowTextListsWindow(CurrentSong, ppi);
//   (ppi: logicalDotsPerInch() of the screen that shows the main window)
//   after every successful load and when the main window closes:  delete TextListsForm;
// The window has no parent and closing it only hides it. The lists are copied when it is created;
// the save buttons read the song's text list, so destroy the window before the song object.
#include <QWidget>

#include "windows/TextFrame.h"

class QTabWidget;

namespace zelbrin {

class TSMF;

class TEditForm : public QWidget {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent = nullptr);

  QTabWidget* PageControl1 = nullptr;
  TTextFrame1* TextFrame1_1 = nullptr;  // Lyrics
  TTextFrame1* TextFrame1_2 = nullptr;  // Text
  TTextFrame1* TextFrame1_3 = nullptr;  // Markertext
  TTextFrame1* TextFrame1_4 = nullptr;  // Cuepoint-Text

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void WmAfterShow();
  void FormActivate();
};

/// Creates the text lists window for song and fills its four tabs (nothing when song is nullptr).
/// ppi is that of the monitor showing the main window. The window is shown; the caller owns it.
TEditForm* ShowTextListsWindow(const TSMF* song, int ppi);

}  // namespace zelbrin
