// The window's languages: which one the desktop asks for, the remembered choice, a translation
// for every text, the main window and its sub-windows speaking English, and no text cut off.
#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <set>

#include "AppTestSupport.h"
#include "app/AudioExportDialog.h"
#include "app/Languages.h"
#include "app/Main.h"
#include "app/PlaylistWin.h"
#include "app/Settings.h"
#include "app/StresstestProgressWin.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"

using namespace zelbrin;

namespace {

struct TsMessage {
  QString context;
  QString source;
  QString translation;
  QString type;  // "" when finished; "unfinished", "vanished", "obsolete"
  std::vector<QString> forms;  // a text with %n: singular and plural
};

// Reads the text of the current element, with lupdate's <byte value="xd"/> turned back into \r.
QString ElementText(QXmlStreamReader& xml) {
  QString text;
  const QString name = xml.name().toString();
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isCharacters()) text += xml.text();
    if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
      // "xd" is hexadecimal, "13" decimal.
      const QString value = xml.attributes().value("value").toString();
      text += QChar(value.startsWith(u'x') ? value.mid(1).toUInt(nullptr, 16) : value.toUInt());
    }
    if (xml.isEndElement() && xml.name() == name) break;
  }
  return text;
}

std::vector<TsMessage> ReadTs(const QString& path) {
  std::vector<TsMessage> messages;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return messages;
  QXmlStreamReader xml(&file);
  QString context;
  TsMessage current;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("name")) context = ElementText(xml);
      if (xml.name() == QLatin1String("message")) current = TsMessage{context, {}, {}, {}, {}};
      if (xml.name() == QLatin1String("source")) current.source = ElementText(xml);
      if (xml.name() == QLatin1String("numerusform")) current.forms.push_back(ElementText(xml));
      if (xml.name() == QLatin1String("translation")) {
        current.type = xml.attributes().value("type").toString();
        // Plural forms are elements of their own inside the translation.
        if (!current.source.contains(QLatin1String("%n"))) current.translation = ElementText(xml);
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
      messages.push_back(current);
    }
  }
  return messages;
}

std::set<QString> Placeholders(const QString& text) {
  std::set<QString> found;
  static const QRegularExpression marker(QStringLiteral("%\\d+"));
  for (const QRegularExpressionMatch& m : marker.globalMatch(text)) found.insert(m.captured());
  return found;
}

// Two tracks with names and a few lyrics, so that the track rows and the karaoke lines are there.
test::Bytes KaraokeSong() {
  test::TrackBuilder words;
  words.Tempo(0, 500000)
      .TrackName(0, "Words")
      .Lyric(0, "Hel")
      .Lyric(240, "lo ")
      .Lyric(240, "world")
      .EndOfTrack();
  test::TrackBuilder tune;
  tune.TrackName(0, "Piano").Program(0, 0, 0).NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60).EndOfTrack();
  return test::SmfBuilder(1, 480).AddTrack(words).AddTrack(tune).Build();
}

const QString kTsFile = QStringLiteral(ZELBRIN_SOURCE_DIR "/translations/zelbrin_en.ts");

// Every text a user can read in window and its children: labels, buttons, tabs, group boxes,
// grid headers, tool tips, titles, and the menus with their submenus.
QStringList ShownTexts(const QWidget* window) {
  QStringList texts{window->windowTitle(), window->toolTip()};
  std::function<void(const QMenu*)> menu = [&](const QMenu* m) {
    texts << m->title();
    for (const QAction* a : m->actions()) {
      texts << a->text() << a->toolTip();
      if (a->menu() != nullptr) menu(a->menu());
    }
  };
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    texts << w->toolTip() << w->windowTitle();
    if (const auto* l = qobject_cast<const QLabel*>(w)) texts << l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) texts << b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) texts << g->title();
    if (const auto* t = qobject_cast<const QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    if (const auto* v = qobject_cast<const QTableView*>(w); v != nullptr && v->model() != nullptr)
      for (int c = 0; c < v->model()->columnCount(); ++c)
        texts << v->model()->headerData(c, Qt::Horizontal).toString();
    if (const auto* m = qobject_cast<const QMenu*>(w)) menu(m);
    if (const auto* bar = qobject_cast<const QMenuBar*>(w))
      for (const QAction* a : bar->actions()) {
        texts << a->text() << a->toolTip();
        if (a->menu() != nullptr) menu(a->menu());
      }
  }
  texts.removeAll(QString());
  return texts;
}

// Whether text is one of the program's texts in either language, %1 standing for anything.
bool IsProgramText(const QString& text, const std::vector<TsMessage>& messages) {
  static const QRegularExpression marker(QStringLiteral("%\\d+"));
  for (const TsMessage& m : messages)
    for (const QString& form : {m.source, m.translation}) {
      if (form == text) return true;
      if (!form.contains(marker)) continue;
      QString pattern = QRegularExpression::escape(form);
      pattern.replace(QRegularExpression(QStringLiteral("%\\d+")), QStringLiteral(".*"));
      if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch())
        return true;
    }
  return false;
}

// Widgets of window showing one of the program's texts on one line, wider than the room they
// give it. Texts from the song (names, the file) may be cut; the window shows them whole in a
// tool tip.
QStringList CutTexts(const QWidget* window, const std::vector<TsMessage>& messages) {
  QStringList cut;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->width() <= 0) continue;
    const auto* label = qobject_cast<const QLabel*>(w);
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const QString shown = label != nullptr ? label->text() : button != nullptr ? button->text() : QString();
    if (shown.isEmpty() || !IsProgramText(shown, messages)) continue;
    const QString where =
        QStringLiteral("%1 (%2 px)").arg(QString::fromLatin1(w->metaObject()->className())).arg(w->width());
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText) continue;
      const int room = l->contentsRect().width() - 2 * std::max(0, l->margin()) - std::max(0, l->indent());
      const int needed = l->fontMetrics().horizontalAdvance(l->text());
      if (needed > room) cut << QStringLiteral("\"%1\" in %2 needs %3 px").arg(l->text(), where).arg(needed);
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      if (b->text().isEmpty()) continue;
      const int needed = b->sizeHint().width();
      if (needed > b->width())
        cut << QStringLiteral("\"%1\" in %2 needs %3 px").arg(b->text(), where).arg(needed);
    }
  }
  return cut;
}

}  // namespace

class TestTranslations : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString songPath;

  // The main window in language, with a karaoke song loaded so that the track rows are there.
  bool OpenWindow(test::MainFormFixture& window, Translations& translations, const QString& language,
                  QString settings = {}) {
    if (!translations.Install(language)) return false;
    if (settings.isEmpty()) settings = dir.filePath(language + QStringLiteral(".ini"));
    if (!window.Open(settings, {songPath.toStdString()})) return false;
    window.form->resize(window.form->size());
    QCoreApplication::processEvents();
    return true;
  }

  // Every further window beside form (the mixer inside it): the ones it keeps, and the export
  // dialog and the stress test's progress, which live in own for as long as the test needs them.
  static std::vector<QWidget*> OpenEveryWindow(TMainForm* form, std::vector<std::unique_ptr<QWidget>>& own) {
    form->OpenLyricListClick();
    form->OpenEventListClick();
    form->OpenPlaylistClick();
    form->OpenMixerClick();
    own.push_back(std::make_unique<TAudioExportDialog>(*CurrentSong.load(), form));
    own.push_back(std::make_unique<TStresstestForm>(form));
    std::vector<QWidget*> windows{form->TextListsForm.data(), form->EventForm.data(),
                                  form->PlaylistForm.data()};
    for (const auto& w : own) {
      w->show();
      windows.push_back(w.get());
    }
    QCoreApplication::processEvents();
    return windows;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    songPath =
        QString::fromStdString(test::WriteSongFile(dir.filePath("lied.kar").toStdString(), KaraokeSong()));
    QVERIFY(!songPath.isEmpty());
    // The 192 DPI runs set the screen up in their environment; a setup that did not take would
    // only repeat the 96 DPI run.
    const QByteArray dpi = qgetenv("ZELBRIN_TEST_DPI");
    if (!dpi.isEmpty()) QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), dpi.toDouble());
    const QByteArray ratio = qgetenv("ZELBRIN_TEST_DPR");
    if (!ratio.isEmpty()) QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), ratio.toDouble());
  }

  void DesktopLanguageIsTheFirstKnownOne_data() {
    QTest::addColumn<QStringList>("desktop");
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << QStringList{"de-DE", "de"} << "de";
    QTest::newRow("Austrian, as LANG gives it") << QStringList{"de_AT.UTF-8"} << "de";
    QTest::newRow("English") << QStringList{"en-GB", "en"} << "en";
    QTest::newRow("French, then German") << QStringList{"fr-FR", "fr", "de"} << "de";
    QTest::newRow("French, then English") << QStringList{"fr", "en-US", "de"} << "en";
    QTest::newRow("neither") << QStringList{"fr-FR", "ja"} << "en";
    QTest::newRow("C locale") << QStringList{"C"} << "en";
    QTest::newRow("nothing") << QStringList{} << "en";
  }
  void DesktopLanguageIsTheFirstKnownOne() {
    QFETCH(QStringList, desktop);
    QFETCH(QString, language);
    QCOMPARE(DesktopLanguage(desktop), language);
    QCOMPARE(EffectiveLanguage(LanguageChoice::Desktop, desktop), language);
    // A choice in the menu wins over the desktop.
    QCOMPARE(EffectiveLanguage(LanguageChoice::German, desktop), QString("de"));
    QCOMPARE(EffectiveLanguage(LanguageChoice::English, desktop), QString("en"));
  }

  void ChoiceIsRememberedBesideTheOtherSettings() {
    const QString settings = dir.filePath("choice.ini");
    QVERIFY(SavePlaylist(settings, {"/music/a.mid"}));
    QCOMPARE(LoadLanguageChoice(settings), LanguageChoice::Desktop);
    for (LanguageChoice choice : {LanguageChoice::English, LanguageChoice::German, LanguageChoice::Desktop}) {
      QVERIFY(SaveLanguageChoice(settings, choice));
      QCOMPARE(LoadLanguageChoice(settings), choice);
    }
    std::vector<std::string> playlist;
    QVERIFY(LoadPlaylist(settings, playlist));
    QCOMPARE(playlist, std::vector<std::string>{"/music/a.mid"});
    // A word written by hand that names no language follows the desktop.
    QFile file(settings);
    QVERIFY(file.open(QIODevice::Append));
    file.write("\r\n[Language]\r\nWindow=klingonisch\r\n");
    file.close();
    QCOMPARE(LoadLanguageChoice(settings), LanguageChoice::Desktop);
  }

  void LanguageMenuRemembersTheChoice() {
    const QString settings = dir.filePath("menu.ini");
    auto languageMenu = [](TMainForm* form) -> QMenu* {
      for (QAction* top : form->menuBar()->actions())
        if (top->menu() != nullptr && top->text() == QLatin1String("Bearbeiten"))
          for (QAction* a : top->menu()->actions())
            if (a->menu() != nullptr && a->text() == QLatin1String("Sprache")) return a->menu();
      return nullptr;
    };
    auto entry = [](QMenu* menu, const QString& text) -> QAction* {
      for (QAction* a : menu->actions())
        if (a->text() == text) return a;
      return nullptr;
    };
    auto notices = [](TMainForm* form) {
      int shown = 0;
      for (QMessageBox* box : form->findChildren<QMessageBox*>())
        if (box->isVisible() &&
            box->text() == QStringLiteral("Die neue Sprache gilt ab dem nächsten Start von Zelbrin."))
          ++shown;
      return shown;
    };
    {
      Translations translations;
      test::MainFormFixture window;
      QVERIFY(OpenWindow(window, translations, QStringLiteral("de"), settings));
      QMenu* menu = languageMenu(window.form.get());
      QVERIFY(menu != nullptr);
      QAction* desktop = entry(menu, QStringLiteral("Wie der Desktop"));
      QAction* english = entry(menu, QStringLiteral("English"));
      QAction* german = entry(menu, QStringLiteral("Deutsch"));
      QVERIFY(desktop != nullptr && english != nullptr && german != nullptr);
      QVERIFY(desktop->isChecked());
      english->trigger();
      QCOMPARE(LoadLanguageChoice(settings), LanguageChoice::English);
      QVERIFY(english->isChecked() && !desktop->isChecked());
      // Said once, without a loop of its own that would hold the window.
      QCOMPARE(notices(window.form.get()), 1);
      for (QMessageBox* box : window.form->findChildren<QMessageBox*>()) box->close();
      QCoreApplication::processEvents();
      // Back to the language the window speaks: nothing to wait for, nothing said.
      german->trigger();
      QCOMPARE(LoadLanguageChoice(settings), LanguageChoice::German);
      QCOMPARE(notices(window.form.get()), 0);
    }
    Translations translations;
    test::MainFormFixture window;
    QVERIFY(OpenWindow(window, translations, QStringLiteral("de"), settings));
    QAction* german = entry(languageMenu(window.form.get()), QStringLiteral("Deutsch"));
    QVERIFY(german != nullptr && german->isChecked());
  }

  void EverySourceTextHasAFinishedTranslation() {
    const std::vector<TsMessage> messages = ReadTs(kTsFile);
    QVERIFY2(!messages.empty(), qPrintable(kTsFile));
    QTranslator built;
    QVERIFY(built.load(QStringLiteral(":/i18n/zelbrin_en")));
    for (const TsMessage& m : messages) {
      const QString what = m.context + QStringLiteral(": ") + m.source;
      QVERIFY2(m.type.isEmpty(), qPrintable(what + QStringLiteral(" is ") + m.type));
      if (m.source.contains(QLatin1String("%n"))) {
        // English: one form for one, the other for every other count.
        QCOMPARE(m.forms.size(), size_t{2});
        for (int n : {1, 2}) {
          const QString& form = m.forms[n - 1];
          QVERIFY2(!form.trimmed().isEmpty() && form.contains(QLatin1String("%n")), qPrintable(what));
          QVERIFY2(Placeholders(m.source) == Placeholders(form), qPrintable(what));
          QCOMPARE(built.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData(), nullptr, n), form);
        }
        continue;
      }
      QVERIFY2(!m.translation.trimmed().isEmpty(), qPrintable(what));
      QVERIFY2(Placeholders(m.source) == Placeholders(m.translation), qPrintable(what));
      // The program carries the translation that the file holds, not an older one.
      QCOMPARE(built.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData()), m.translation);
    }
  }

  void ToolkitSpeaksTheLanguageToo() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_de.qm")))
      QSKIP("Qt's own translations are not installed (qt6-translations-l10n)");
    Translations translations;
    QVERIFY(translations.Install(QStringLiteral("de")));
    QVERIFY(translations.HasToolkitTranslation());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    QVERIFY(translations.Install(QStringLiteral("en")));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
  }

  // A text left out of the translation system, or translated under another context than the
  // one it is looked up in, shows up as its German source.
  void WindowsShowNoGermanTextInEnglish() {
    std::map<QString, QString> german;  // source -> translation, where they differ
    for (const TsMessage& m : ReadTs(kTsFile))
      if (m.translation != m.source) german.emplace(m.source, m.translation);
    QVERIFY(!german.empty());
    Translations translations;
    test::MainFormFixture window;
    QVERIFY(OpenWindow(window, translations, QStringLiteral("en")));
    TMainForm* form = window.form.get();
    std::vector<std::unique_ptr<QWidget>> own;
    const std::vector<QWidget*> windows = OpenEveryWindow(form, own);
    QStringList texts = ShownTexts(form);
    for (QWidget* sub : windows) texts << ShownTexts(sub);
    QVERIFY(texts.contains(QStringLiteral("Language")));
    QVERIFY(texts.contains(QStringLiteral("Save List as Text")));
    QVERIFY(texts.contains(QStringLiteral("Add File")));
    QVERIFY(texts.contains(QStringLiteral("Export")));
    QVERIFY(texts.contains(QStringLiteral("Volume")));
    for (const QString& text : texts)
      QVERIFY2(german.count(text) == 0, qPrintable(QStringLiteral("\"%1\" is shown untranslated").arg(text)));
  }

  void NoTextIsCutOff_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("English") << "en";
  }
  void NoTextIsCutOff() {
    QFETCH(QString, language);
    Translations translations;
    test::MainFormFixture window;
    QVERIFY(OpenWindow(window, translations, language));
    const std::vector<TsMessage> messages = ReadTs(kTsFile);
    QVERIFY(!messages.empty());
    TMainForm* form = window.form.get();
    std::vector<std::unique_ptr<QWidget>> own;
    const std::vector<QWidget*> windows = OpenEveryWindow(form, own);
    QStringList cut = CutTexts(form, messages);
    // A menu that does not fit the bar hides behind its overflow button.
    const QMenuBar* bar = form->menuBar();
    for (QAction* menu : bar->actions())
      if (!bar->rect().contains(bar->actionGeometry(menu)) || bar->actionGeometry(menu).isEmpty())
        cut << QStringLiteral("menu \"%1\" beyond the menu bar (%2 px)").arg(menu->text()).arg(bar->width());
    for (QWidget* sub : windows) cut << CutTexts(sub, messages);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
  }
};

QTEST_MAIN(TestTranslations)
#include "tst_Translations.moc"
