/*
 * Gives screen readers interfaces for four drawn widgets, whose text and state the toolkit cannot
 * work out by itself. Once the factory is registered, Qt hands it a class name and an object and
 * gets back an adapter, which asks the widget afresh at each query, so no text or button state is
 * copied here. The two adapters for lines of text share a base that joins the lines into one
 * string; every offset counts in that string, line breaks included. The caret is the one thing
 * stored here, and the karaoke adapter passes even that on to its panel.
 */
#include "display/DisplayAccessibility.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include "display/KaraokePanel.h"
#include "display/LyricsScreen.h"
#include "display/TrackInfoPanel.h"

namespace zelbrin {

namespace {

// A check box to screen readers: they say whether it is on, and speak each change.
class AccessibleToggle : public QAccessibleWidget {
 public:
  explicit AccessibleToggle(TMyPanelAsButton* button) : QAccessibleWidget(button, QAccessible::CheckBox) {}

  // Only the name is changed. A name the base class already finds wins over Caption; in row 3 a
  // button with the caption S and no name of its own becomes "S, Spur 3".
  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    if (t != QAccessible::Name) return own;
    const QString name = own.isEmpty() ? Button()->Caption : own;
    // S and M stand in every row: the track tells them apart.
    if (const auto* row = qobject_cast<const TTrackInfoPanel*>(Button()->parentWidget()))
      return TTrackInfoPanel::tr("%1, Spur %2").arg(name).arg(row->TrackID());
    return name;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Button()->Down;
    return s;
  }

  // Press and toggle are both offered, since screen readers differ in which they ask for; doAction
  // treats them alike.
  QStringList actionNames() const override {
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
  }

  // Goes through Click() rather than setting Down, so that the button itself handles the change. A
  // disabled button is never clicked: the request falls through to the base class.
  void doAction(const QString& action) override {
    if ((action == pressAction() || action == toggleAction()) && Button()->isEnabled())
      Button()->Click();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  // The unchecked cast holds because Factory makes this adapter only for the matching class name.
  TMyPanelAsButton* Button() const { return static_cast<TMyPanelAsButton*>(object()); }
};

class AccessibleTrackRow : public QAccessibleWidget {
 public:
  explicit AccessibleTrackRow(TTrackInfoPanel* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

  QString text(QAccessible::Text t) const override {
    const TTrackInfoPanel* row = Row();
    switch (t) {
      case QAccessible::Name:
        return TTrackInfoPanel::tr("Spur %1: %2").arg(row->TrackID()).arg(row->TrackName());
      case QAccessible::Description: {
        // A track without an instrument name leaves it out rather than naming nothing.
        QStringList parts;
        if (!row->InstrName().isEmpty()) parts << TTrackInfoPanel::tr("Instrument %1").arg(row->InstrName());
        parts << TTrackInfoPanel::tr("Programm %1").arg(row->ProgChangeValue())
              << TTrackInfoPanel::tr("%1 Events").arg(row->NumMIDImessages())
              << TTrackInfoPanel::tr("%1 Bytes").arg(row->NumBytes());
        return parts.join(QStringLiteral(", "));
      }
      // Lets the row tell its state without a visit to its buttons: both down give "solo, stumm",
      // neither gives an empty value.
      case QAccessible::Value: {
        QStringList said;
        if (row->SoloButton->Down) said << TTrackInfoPanel::tr("solo");
        if (row->MuteButton->Down) said << TTrackInfoPanel::tr("stumm");
        return said.join(QStringLiteral(", "));
      }
      default:
        return QAccessibleWidget::text(t);
    }
  }

 private:
  const TTrackInfoPanel* Row() const { return static_cast<const TTrackInfoPanel*>(object()); }
};

// Lines of text joined by line breaks; a line is the unit screen readers step by.
class AccessibleLines : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  AccessibleLines(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  // The cast comes before the conversion to void*: with two base classes the text interface lies
  // at another address than the object, and the caller would read the wrong base from a plain
  // this.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.readOnly = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Value ? All() : QAccessibleWidget::text(t);
  }

  // ---- text interface ----
  QString text(int startOffset, int endOffset) const override {
    // endOffset is exclusive while mid takes a length: 2 to 5 gives three characters.
    return All().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(All().size()); }
  int cursorPosition() const override { return CaretOffset(); }
  void setCursorPosition(int position) override { SetCaretOffset(position); }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override {
    // One copy serves the whole call, so that the bounds and the text cut out at the end belong to
    // the same lines.
    const QString all = All();
    const int size = static_cast<int>(all.size());
    *start = *end = -1;
    // Outside the text the bounds stay -1, which textBeforeOffset and textAfterOffset rely on to
    // see the failure.
    if (offset < 0 || offset > size) return {};
    // A caret behind the last character counts as standing on it, so the last unit can still be
    // read from there.
    if (offset == size && size > 0) offset = size - 1;
    if (size == 0) {
      *start = *end = 0;
      return {};
    }
    switch (boundary) {
      case QAccessible::CharBoundary:
        *start = offset;
        *end = offset + 1;
        break;
      case QAccessible::WordBoundary: {
        // A word starts at the offset itself when that is a boundary, otherwise at the one before:
        // in "ab cd" offset 1 gives 0 to 2.
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, all);
        words.setPosition(offset);
        const int at = static_cast<int>(words.position());
        *start = words.isAtBoundary() ? at : static_cast<int>(words.toPreviousBoundary());
        // toPreviousBoundary may have moved the finder, so the search for the end starts from the
        // offset again.
        words.setPosition(offset);
        *end = static_cast<int>(words.toNextBoundary());
        // The finder answers -1 when it finds no boundary; the ends of the text stand in.
        if (*start < 0) *start = 0;
        if (*end < 0) *end = size;
        break;
      }
      case QAccessible::NoBoundary:
        *start = 0;
        *end = size;
        break;
      // In "ab\ncd" offset 4 gives 3 to 5, and offset 2, the break itself, gives 0 to 3. Offset 0
      // needs its own case: lastIndexOf takes a start of -1 as the last character and would find
      // the wrong break.
      default: {
        // Sentences, paragraphs and lines are all a shown line, with its line break.
        *start = offset == 0 ? 0 : static_cast<int>(all.lastIndexOf(u'\n', offset - 1)) + 1;
        const int nl = static_cast<int>(all.indexOf(u'\n', offset));
        *end = nl < 0 ? size : nl + 1;
      }
    }
    return all.mid(*start, *end - *start);
  }

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, boundary, &s, &e);
    if (s <= 0) {
      *start = *end = -1;
      return {};
    }
    return textAtOffset(s - 1, boundary, start, end);
  }

  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, boundary, &s, &e);
    // The end of the last unit equals the character count. Without this test textAtOffset would
    // move that offset back by one and return the last unit again, so a reader stepping forward
    // would never reach the end.
    if (e < 0 || e >= characterCount()) {
      *start = *end = -1;
      return {};
    }
    return textAtOffset(e, boundary, start, end);
  }

  // Nothing is selected or placed on screen character by character: the panel only paints.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // One run without attributes over the whole text: screen readers split what they speak by
  // runs, and an empty run at each offset cost them the last character of a line.
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 protected:
  /// What is shown now, one entry a line.
  virtual QStringList Lines() const = 0;
  /// Where the screen reader's caret stands; widgets that move it by keys keep it themselves.
  virtual int CaretOffset() const { return cursor_; }
  virtual void SetCaretOffset(int offset) { cursor_ = offset; }
  // Built anew at each call: an offset is good only for the lines shown at that moment.
  QString All() const { return Lines().join(u'\n'); }

 private:
  // Used where the caret pair is not overridden, as for the lyrics screen.
  int cursor_ = 0;
};

class AccessibleKaraoke : public AccessibleLines {
 public:
  explicit AccessibleKaraoke(TKaraokePanel* panel) : AccessibleLines(panel, QAccessible::EditableText) {}

  using AccessibleLines::text;
  // Overriding one text() hides the overload that takes offsets; the using line above keeps it
  // visible.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name)
      return Panel()->ShownPage() == TKaraokePanel::Page::Information ? TKaraokePanel::tr("Lied-Information")
                                                                      : TKaraokePanel::tr("Liedtext");
    if (t == QAccessible::Description) return TKaraokePanel::tr("Eingabetaste öffnet das Karaoke-Vollbild.");
    return AccessibleLines::text(t);
  }

 protected:
  QStringList Lines() const override { return Panel()->TextLines(); }
  int CaretOffset() const override { return Panel()->ReadingOffset(); }
  void SetCaretOffset(int offset) override {
    Panel()->SetReadingLine(static_cast<int>(All().left(offset).count(u'\n')));
  }

 private:
  TKaraokePanel* Panel() const { return static_cast<TKaraokePanel*>(object()); }
};

class AccessibleLyricsScreen : public AccessibleLines {
 public:
  explicit AccessibleLyricsScreen(TLyricsScreen* screen) : AccessibleLines(screen, QAccessible::Window) {}

  using AccessibleLines::text;
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description)
      return TLyricsScreen::tr(
          "Leertaste spielt und hält an, Pfeiltasten springen 5 Sekunden, Bild auf und ab "
          "transponieren, Plus und Minus verschieben den Liedtext, Esc schließt.");
    return AccessibleLines::text(t);
  }

 protected:
  QStringList Lines() const override { return static_cast<const TLyricsScreen*>(object())->TextLines(); }
};

// Qt asks with the class names of an object from its own class upwards, so a derived widget is
// matched by its base's name. A null result leaves the object to other factories or Qt's own
// interfaces; a new adapter passes into Qt's keeping.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (key == QLatin1String(TMyPanelAsButton::staticMetaObject.className()))
    return new AccessibleToggle(static_cast<TMyPanelAsButton*>(object));
  if (key == QLatin1String(TTrackInfoPanel::staticMetaObject.className()))
    return new AccessibleTrackRow(static_cast<TTrackInfoPanel*>(object));
  if (key == QLatin1String(TKaraokePanel::staticMetaObject.className()))
    return new AccessibleKaraoke(static_cast<TKaraokePanel*>(object));
  if (key == QLatin1String(TLyricsScreen::staticMetaObject.className()))
    return new AccessibleLyricsScreen(static_cast<TLyricsScreen*>(object));
  return nullptr;
}

}  // namespace

void InstallDisplayAccessibility() {
  // The initialiser of a static local runs once. installFactory returns nothing, so the comma
  // supplies the value to store.
  static const bool installed = (QAccessible::installFactory(&Factory), true);
  (void)installed;
}

}  // namespace zelbrin
