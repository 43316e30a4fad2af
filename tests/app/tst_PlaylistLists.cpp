// The playlist's songs beyond their paths: M3U lists in and out, named lists, titles and
// artists read once and searched as the user types.
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/Main.h"
#include "app/PlaylistModel.h"
#include "app/PlaylistWin.h"
#include "app/Settings.h"
#include "song/Messages.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// A karaoke song with title and artist tags, or a plain one whose first track is named.
std::string WriteTagged(const std::string& path, const std::string& title, const std::string& artist) {
  TrackBuilder first, words;
  first.TrackName(0, artist.empty() ? title : "Karaoke")
      .Tempo(0, 500000)
      .NoteOn(0, 0, 60, 90)
      .NoteOff(96, 0, 60)
      .EndOfTrack();
  if (!artist.empty()) words.Text(0, "@KMIDI KARAOKE FILE").Text(0, "@T" + title).Text(0, "@T" + artist);
  words.EndOfTrack();
  return test::WriteSongFile(path, SmfBuilder(1, 96).AddTrack(first).AddTrack(words).Build());
}

std::string Bytes(const QString& path) {
  return path.toStdString();
}

}  // namespace

class TestPlaylistLists : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::vector<std::string> messages;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  QString Ini() const { return dir->filePath("Zelbrin.ini"); }
  // Names as bytes: a name that is not UTF-8 must not pass through a QString.
  std::string At(const std::string& name) const { return Bytes(dir->path()) + "/" + name; }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  void cleanup() {
    form.reset();
    SetMessageHook(nullptr);
  }

  void AnM3uListComesInWithItsTitlesAndNotes() {
    WriteTagged(At("songs/a.kar"), "Yesterday", "The Beatles");
    WriteTagged(At("songs/Lied_\xE4.mid"),
                "Gr\xFC\xDF"
                "e",
                "");
    const std::string list = At("lists/party.m3u");
    test::WriteSongFile(list, {});
    QFile f(QString::fromStdString(list));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,Opening\r\n../songs/a.kar\r\n"
        "../songs/Lied_\xE4.mid\r\nhttp://example.org/x.mid\r\n#EXTINF:1,Gone\r\n../songs/gone.mid\r\n");
    f.close();
    PlaylistModel playlist;
    std::string folder;
    TPlaylistForm win(playlist, folder);
    QVERIFY(win.ImportM3u(list));
    QCOMPARE(playlist.Entries(),
             (std::vector<std::string>{At("songs/a.kar"), At("songs/Lied_\xE4.mid"), At("songs/gone.mid")}));
    QCOMPARE(playlist.Info(2).title, std::string("Gone"));
    // One note names the list, the line passed over and the file that is missing.
    QCOMPARE(messages.size(), size_t{1});
    const QString note = QString::fromStdString(messages[0]);
    QVERIFY2(note.contains("party.m3u") && note.contains("Zeile 5") && note.contains("gone.mid"),
             qPrintable(note));
    // The songs are read once: karaoke tags win over the list's title; a missing file is not known.
    while (playlist.ReadSomeInfo(1)) {
    }
    QCOMPARE(playlist.Info(0), (PlaylistEntryInfo{"Yesterday", "The Beatles", true}));
    QCOMPARE(playlist.Info(1), (PlaylistEntryInfo{"Gr\xFC\xDF"
                                                  "e",
                                                  "", true}));
    QCOMPARE(playlist.Info(2).known, false);

    // Out and in again, relative and absolute: the same songs and titles, bytes as they were.
    for (const bool relative : {true, false}) {
      const std::string out = At(relative ? "out/rel.m3u8" : "out/abs.m3u8");
      QDir().mkpath(dir->filePath("out"));
      QVERIFY(win.ExportM3u(out, relative));
      QFile written(QString::fromStdString(out));
      QVERIFY(written.open(QIODevice::ReadOnly));
      const QByteArray text = written.readAll();
      QCOMPARE(text.contains("\r\n../songs/a.kar") ||
                   text.contains("\n" + QByteArray::fromStdString(At("songs/a.kar"))),
               true);
      QCOMPARE(text.contains(QByteArray::fromStdString(At("songs/a.kar"))), !relative);
      PlaylistModel back;
      TPlaylistForm other(back, folder);
      messages.clear();
      QVERIFY(other.ImportM3u(out));
      QCOMPARE(back.Entries(), playlist.Entries());
      QCOMPARE(back.Info(0).title, std::string("Yesterday"));
      QCOMPARE(back.Info(1).title, std::string("Gr\xFC\xDF"
                                               "e"));
    }
    // A list that cannot be read says which and why, and adds nothing.
    messages.clear();
    QVERIFY(!win.ImportM3u(At("lists/none.m3u")));
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY(QString::fromStdString(messages[0]).contains("none.m3u"));
    QVERIFY(!win.ExportM3u(At("lists/party.m3u/inside.m3u"), true));
    QCOMPARE(playlist.Size(), size_t{3});
  }

  void SearchFindsTitleArtistAndFileNameAsTheUserTypes() {
    PlaylistModel playlist;
    std::string folder;
    playlist.Append({WriteTagged(At("k/one.kar"), "Yesterday", "The Beatles"),
                     WriteTagged(At("k/two.mid"), "Zw\xC3\xB6lf Uhr", ""),
                     WriteTagged(At("k/beat_it.mid"), "", ""), At("k/missing_yesterday.mid")});
    while (playlist.ReadSomeInfo(10)) {
    }
    TPlaylistForm win(playlist, folder);
    struct Case {
      const char* text;
      std::vector<size_t> shown;
    } const cases[] = {
        {"", {0, 1, 2, 3}},
        {"beat", {0, 2}},       // artist, file name
        {"YESTER", {0, 3}},     // title, a missing file by its name
        {"zw\xC3\x96lf", {1}},  // letter case beyond ASCII
        {"k/", {}},             // the folder is no part of the file name
        {"  uhr ", {1}},        // blanks around the text do not count
        {"nothing", {}},
    };
    for (const Case& c : cases) {
      win.SearchEdit->setText(QString::fromUtf8(c.text));
      QCOMPARE(win.ShownEntries(), c.shown);
    }
    // Under a search the menu acts on the entry marked, not on the grid row of the same number.
    win.SetSearchText("two");
    win.MarkEntries({1});
    win.PopupMenu1Popup();
    win.PMdelete->trigger();
    QCOMPARE(playlist.Size(), size_t{3});
    QCOMPARE(playlist.Info(1).title, std::string());  // beat_it.mid moved up
  }

  void TitlesAreKeptSoAStartReadsNoSong() {
    const std::string song = WriteTagged(At("k/one.kar"), "Yesterday", "The Beatles");
    QVERIFY(window.Open(Ini()));
    form->Playlist.Append({song, At("k/gone.mid")});
    QTRY_VERIFY_WITH_TIMEOUT(form->Playlist.Info(0).known, 2000);
    form.reset();
    std::vector<std::string> entries;
    std::vector<PlaylistEntryInfo> infos;
    QVERIFY(LoadPlaylist(Ini(), entries, &infos));
    QCOMPARE(infos, (std::vector<PlaylistEntryInfo>{{"Yesterday", "The Beatles", true}, {}}));
    // With the song gone, the next start still knows its title: it was not read again.
    QFile::remove(QString::fromStdString(song));
    QVERIFY(window.Open(Ini()));
    QCOMPARE(form->Playlist.Info(0), (PlaylistEntryInfo{"Yesterday", "The Beatles", true}));
  }

  void NamedListsAreKeptApartAndTheLastOneComesBack() {
    QVERIFY(SavePlaylist(Ini(), {"/m/a.mid", "/m/b.mid"}));
    QVERIFY(window.Open(Ini()));
    QCOMPARE(form->CurrentPlaylistName(), QString("Playliste"));
    QVERIFY(form->ChoosePlaylist("Party"));
    QVERIFY(form->Playlist.Empty());
    form->Playlist.Append({"/m/p.kar"});
    QVERIFY(!form->ChoosePlaylist("Party"));  // shown already
    QVERIFY(!form->ChoosePlaylist("Bad]Name"));
    QVERIFY(form->ChoosePlaylist("Playliste"));
    QCOMPARE(form->Playlist.Entries(), (std::vector<std::string>{"/m/a.mid", "/m/b.mid"}));
    QVERIFY(form->ChoosePlaylist("Party"));
    QCOMPARE(form->Playlist.Entries(), std::vector<std::string>{"/m/p.kar"});
    // The menu offers every list, the one shown ticked.
    form->OpenPlaylistClick();
    QMenu menu;
    form->PlaylistForm->ListsMenuAboutToShow(&menu);
    QStringList ticked, names;
    for (QAction* a : menu.actions()) {
      if (!a->isCheckable()) continue;
      names << a->text();
      if (a->isChecked()) ticked << a->text();
    }
    QCOMPARE(names, (QStringList{"Party", "Playliste"}));
    QCOMPARE(ticked, QStringList{"Party"});
    // The next start shows the list shown last; deleting it brings back the other.
    form.reset();
    QVERIFY(window.Open(Ini()));
    QCOMPARE(form->CurrentPlaylistName(), QString("Party"));
    QCOMPARE(form->Playlist.Entries(), std::vector<std::string>{"/m/p.kar"});
    form->DeleteCurrentPlaylist();
    QCOMPARE(form->CurrentPlaylistName(), QString("Playliste"));
    QCOMPARE(form->Playlist.Entries(), (std::vector<std::string>{"/m/a.mid", "/m/b.mid"}));
    QCOMPARE(LoadPlaylistNames(Ini()).others, QStringList{});
    QVERIFY(messages.empty());
  }
};

QTEST_MAIN(TestPlaylistLists)
#include "tst_PlaylistLists.moc"
