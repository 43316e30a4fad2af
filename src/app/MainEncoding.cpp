// The main window's choice of code page for the current song's texts, remembered per file.
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>

#include "app/Main.h"
#include "app/Settings.h"
#include "display/DisplayScale.h"
#include "song/PlaybackState.h"
#include "song/SongEncoding.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"

namespace zelbrin {

namespace {

// What the menu shows for each code page: the languages it is used for.
QString MenuText(TextCodec codec) {
  const char* languages = "";
  switch (codec) {
    case TextCodec::UTF8:
      languages = "Unicode";
      break;
    // QT_TRANSLATE_NOOP only marks the literal for the translation files and leaves it German
    // here; the lookup happens in the translate call below, so its context must stay
    // "MainEncoding" in both places.
    case TextCodec::Windows1252:
      languages = QT_TRANSLATE_NOOP("MainEncoding", "Westeuropäisch");
      break;
    // Both pages share one language text; the codec name put in front keeps their entries apart.
    case TextCodec::Windows1251:
    case TextCodec::KOI8R:
      languages = QT_TRANSLATE_NOOP("MainEncoding", "Kyrillisch");
      break;
    case TextCodec::ShiftJIS:
      languages = QT_TRANSLATE_NOOP("MainEncoding", "Japanisch");
      break;
    case TextCodec::GBK:
      languages = QT_TRANSLATE_NOOP("MainEncoding", "Chinesisch vereinfacht");
      break;
    case TextCodec::Big5:
      languages = QT_TRANSLATE_NOOP("MainEncoding", "Chinesisch traditionell");
      break;
    case TextCodec::EUCKR:
      languages = QT_TRANSLATE_NOOP("MainEncoding", "Koreanisch");
      break;
  }
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(TextCodecName(codec)),
                                       QCoreApplication::translate("MainEncoding", languages));
}

}  // namespace

// Adds one checkable entry per codec. Must run before ApplySavedEncoding and ChooseSongEncoding,
// which go through encodingActions without a null check.
void TMainForm::BuildEncodingMenu(QMenu* parent) {
  QMenu* menu = parent->addMenu(tr("Zeichensatz des Liedes"));
  encodingActions = new QActionGroup(this);
  encodingActions->setExclusive(true);
  for (const TextCodec codec : kAllTextCodecs) {
    QAction* action = menu->addAction(MenuText(codec));
    action->setCheckable(true);
    // The codec travels as an int so that the tick can later be matched by value, whatever the
    // order of the entries.
    action->setData(static_cast<int>(codec));
    encodingActions->addAction(action);
    // triggered comes from the user's choice, not from setChecked, so moving the tick after a load
    // does not write to the settings.
    connect(action, &QAction::triggered, this, [this, codec] { ChooseSongEncoding(codec); });
  }
  // Only a loaded song has texts to read.
  menu->setEnabled(false);
  // Decided anew each time the parent menu opens, so loading a song needs no call here; with menu
  // as context the connection ends with it.
  connect(parent, &QMenu::aboutToShow, menu,
          [menu] { menu->setEnabled(CurrentSong.load(std::memory_order_acquire) != nullptr); });
}

void TMainForm::ApplySavedEncoding() {
  TSMF& song = engine->Song;
  const QString saved = LoadSongEncoding(settingsPath, song.FileName);
  TextCodec codec;
  // codec has no value until TextCodecFromName succeeds; without a usable saved name the song
  // keeps the encoding it already has, and that one is ticked.
  if (!saved.isEmpty() && TextCodecFromName(saved.toStdString(), codec)) song.MyTextList.Encoding = codec;
  for (QAction* action : encodingActions->actions())
    action->setChecked(action->data().toInt() == static_cast<int>(song.MyTextList.Encoding));
}

void TMainForm::ChooseSongEncoding(TextCodec codec) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  // Set before anything below is redrawn, because SongText and the views are to read the texts in
  // the new code page.
  song->MyTextList.Encoding = codec;
  SaveSongEncoding(settingsPath, song->FileName,
                   QString::fromUtf8(TextCodecName(codec)));
  for (QAction* action : encodingActions->actions())
    action->setChecked(action->data().toInt() == static_cast<int>(codec));

  // Everything that shows the song's texts shows them anew.
  const QString copyright = song->Copyright.empty()
                                ? QStringLiteral("No Copyright note")
                                : QString::fromStdString(SongText(*song, song->Copyright));
  LabelCopyright->setText(copyright);
  LabelCopyright->setToolTip(copyright);
  TrackView->BuildTrackView(PanelForTrackInfo, PanelForClips);
  TrackView->SetClipWidths(PanelForClips->width());
  // While playing, the lyric lines are set up again at the elapsed time, so the display carries on
  // at the current place.
  if (Playing.load(std::memory_order_acquire) && song->HasLyrics())
    LyricLines.SeekLyrics(*song, Elapsed.load(std::memory_order_acquire), KaraokeView);
  KaraokeView->update();
  // The inspection windows were filled once; the text lists come back filled anew.
  const bool textsShown = TextListsForm && TextListsForm->isVisible();
  // textsShown had to be read first: the QPointer is null once its window is deleted. Deleting a
  // null pointer, when no window was open, does nothing.
  delete TextListsForm.data();
  delete EventForm.data();
  if (textsShown) OpenLyricListClick();
}

}  // namespace zelbrin
