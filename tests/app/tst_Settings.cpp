// The settings file: the playlist layout, foreign sections, atomic replacement, what is kept per
// song.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "app/SongSettings.h"

using namespace zelbrin;

namespace {
// Opening with WriteOnly truncates, so each call leaves exactly these bytes, with no line-end
// translation. The QVERIFY leaves only this helper when it fails: the failure is recorded, but the
// calling test runs on. The file is flushed and closed as f goes out of scope.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
// A file that cannot be opened gives the same empty array as an empty one, so a comparison with
// expected bytes fails for both.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The first of each pair is an index from 0, while the file counts channels from 1: the text
// "mixer:16=" is matched by index 15 here. The other channels and the master volume keep their
// defaults.
SongSettings WithMixer(const std::vector<std::pair<int, ChannelMix>>& channels) {
  SongSettings s;
  for (const auto& [channel, mix] : channels) s.mixer.channels[channel] = mix;
  return s;
}

// Leaves the mixer at its defaults. The values that stand for "nothing changed" are 0, 100, false,
// an empty list and 0.
SongSettings Chosen(int transpose, int tempo, bool melodyOff, std::vector<int> muted, int offset) {
  SongSettings s;
  s.transpose = transpose;
  s.tempoPercent = tempo;
  s.melodyMuted = melodyOff;
  s.mutedTracks = std::move(muted);
  s.lyricOffsetMs = offset;
  return s;
}
}  // namespace

// Each test works in a temporary folder of its own, so no settings carry over from one to the
// next. The expected files are compared as whole byte strings, which makes section order and line
// ends part of what is checked.
class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  // FILES is only an upper limit: it says 3, but PATH 2 is missing, so reading stops after entry 1
  // and PATH 3 is not moved up.
  void MissingEntriesEndThePlaylist() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    Write(ini, "[Playlist]\r\nFILES=3\r\nPATH 1=/Lieder/erstes lied.mid\r\nPATH 3=/x.mid\r\n");
    // The old content shows that loading replaces the list instead of adding to it.
    std::vector<std::string> list{"stale"};
    QVERIFY(LoadPlaylist(ini, list));
    QCOMPARE(list, std::vector<std::string>{"/Lieder/erstes lied.mid"});
    // Saving writes the section anew from the list: FILES becomes 1 and the unreachable PATH 3 is
    // gone.
    QVERIFY(SavePlaylist(ini, list));
    QCOMPARE(Read(ini), QByteArray("[Playlist]\r\nFILES=1\r\nPATH 1=/Lieder/erstes lied.mid\r\n"));
  }

  void SongTitlesGoWithTheirEntries() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    // As a hand or an older program may leave it: an INFO without its PATH, a second PATH 1,
    // keys out of order, an entry never read, a title without an artist.
    Write(ini,
          "[Playlist]\r\nINFO 2=Zweites\r\nFILES=3\r\nPATH 2=/b.kar\r\nPATH 1=/a.mid\r\n"
          "PATH 1=/later.mid\r\nINFO 1=Yesterday\tThe Beatles\r\nPATH 3=/c.mid\r\nINFO 9=stray\r\n");
    std::vector<std::string> list;
    std::vector<PlaylistEntryInfo> infos;
    QVERIFY(LoadPlaylist(ini, list, &infos));
    // Entries are put in order by their number, not by their place in the file, and of the two
    // PATH 1 lines the first one counts.
    QCOMPARE(list, (std::vector<std::string>{"/a.mid", "/b.kar", "/c.mid"}));
    // The tab splits title from artist. INFO 2 has no tab, so its artist stays empty, yet it is
    // known; entry 3 has no INFO and stays unknown, which is what tells it from a song read
    // without tags.
    QCOMPARE(infos,
             (std::vector<PlaylistEntryInfo>{{"Yesterday", "The Beatles", true}, {"Zweites", "", true}, {}}));
    // Tabs and line ends inside a title cannot break the line or the split.
    infos[2] = {"Zeile\r\neins\tund", "Gr\xFC\xDF", true};
    // Each tab, CR and LF becomes one blank, so the CR LF after "Zeile" comes back as two. The
    // Latin-1 bytes of the artist pass unchanged.
    QVERIFY(SavePlaylist(ini, list, &infos));
    std::vector<PlaylistEntryInfo> back;
    QVERIFY(LoadPlaylist(ini, list, &back));
    QCOMPARE(back[2], (PlaylistEntryInfo{"Zeile  eins und", "Gr\xFC\xDF", true}));
    QCOMPARE(back[0], infos[0]);
    // INFO 9 lies beyond FILES=3, so it was never loaded and goes when the section is rewritten.
    QVERIFY(!Read(ini).contains("stray"));
  }

  void EmptyPlaylistAndMissingFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    std::vector<std::string> list{"x"};
    QVERIFY(LoadPlaylist(ini, list));  // a missing file reads as empty
    QVERIFY(list.empty());
    QVERIFY(SavePlaylist(ini, {}));
    QCOMPARE(Read(ini), QByteArray("[Playlist]\r\nFILES=0\r\n"));
    // A FILES value that is no number counts as 0: PATH 1 is ignored, and loading still succeeds.
    Write(ini, "[Playlist]\r\nFILES=zwei\r\nPATH 1=/a.mid\r\n");
    QVERIFY(LoadPlaylist(ini, list));
    QVERIFY(list.empty());
  }

  void OtherSectionsKeptByteForByteAndValuesVerbatim() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    // Latin-1 bytes, an empty line, LF line ends and a last line without its line end are
    // another program's business: they come back as they were.
    Write(ini,
          "; note\r\n[Fremd]\r\nSchl\xFCssel mit Blank=Wert = mit \"Zeichen\"\r\n\r\n[Playlist]\r\n"
          "FILES=1\r\nPATH 1=/alt.mid\r\n[Nachher]\nA=\xFC\n  B = 2 ;x");
    // Three hard paths: UTF-8 with a blank, an equals sign inside the value (only the first one in
    // a line splits it), and a byte that is not valid UTF-8.
    const std::vector<std::string> paths{"/ä ö/neu.kar", "/b=c.mid", "/alt/Lied_\xE4.mid"};
    QVERIFY(SavePlaylist(ini, paths));
    QVERIFY(SaveOutputPortName(ini, "Zelbrin GM Synth"));
    // The playlist section moves to the end of the file rather than staying in its place. The last
    // foreign line had no line end and gets one first, or the new section header would be glued to
    // it. The empty line before the old playlist belongs to [Fremd] and stays.
    QCOMPARE(Read(ini),
             QByteArray("; note\r\n[Fremd]\r\nSchl\xFCssel mit Blank=Wert = mit \"Zeichen\"\r\n\r\n"
                        "[Nachher]\nA=\xFC\n  B = 2 ;x\r\n[Playlist]\r\nFILES=3\r\nPATH 1=/ä ö/neu.kar\r\n"
                        "PATH 2=/b=c.mid\r\nPATH 3=/alt/Lied_\xE4.mid\r\n[MIDI-Ports]\r\n"
                        "Output=Zelbrin GM Synth\r\n"));
    std::vector<std::string> list;
    QVERIFY(LoadPlaylist(ini, list));
    QCOMPARE(list, paths);
    QCOMPARE(LoadOutputPortName(ini), QString("Zelbrin GM Synth"));
  }

  // What counts as a key's entry, for reading and for replacing it in place.
  void EntriesFoundAndReplacedInPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("read");   // the value of Output before the change
    QTest::addColumn<QByteArray>("after");  // the file after Output := neu
    // Only the entry that reading finds is replaced; the second one stays, and has no effect as
    // long as the first is there.
    QTest::newRow("the first of two entries")
        << QByteArray("[MIDI-Ports]\r\nOutput=a\r\nOutput=b\r\n") << QByteArray("a")
        << QByteArray("[MIDI-Ports]\r\nOutput=neu\r\nOutput=b\r\n");
    // The whole line is written anew, so the blanks around the key go.
    QTest::newRow("blanks around the key") << QByteArray("[MIDI-Ports]\r\n  Output =x\r\n") << QByteArray("x")
                                           << QByteArray("[MIDI-Ports]\r\nOutput=neu\r\n");
    // The Output in [B] must be neither read nor changed, as a key counts only within its own
    // section.
    QTest::newRow("a new entry before the empty lines that end the section")
        << QByteArray("[MIDI-Ports]\r\nA=1\r\n\r\n\r\n[B]\r\nOutput=fremd\r\n") << QByteArray()
        << QByteArray("[MIDI-Ports]\r\nA=1\r\nOutput=neu\r\n\r\n\r\n[B]\r\nOutput=fremd\r\n");
    QTest::newRow("no entry before the first section")
        << QByteArray("Output=davor\r\n[MIDI-Ports]\r\n") << QByteArray()
        << QByteArray("Output=davor\r\n[MIDI-Ports]\r\nOutput=neu\r\n");
  }
  void EntriesFoundAndReplacedInPlace() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    Write(ini, file);
    QCOMPARE(LoadOutputPortName(ini).toUtf8(), read);
    QVERIFY(SaveOutputPortName(ini, "neu"));
    QCOMPARE(Read(ini), after);
    // The entry written last is found again, also after entries were appended behind it.
    IniFile again;
    // This part stays in memory. Z is added behind Output before Output is set again, so a
    // position remembered from an earlier lookup would show up here as a wrong value.
    QVERIFY(again.Load(ini));
    again.SetValue("MIDI-Ports", "Z", "1");
    again.SetValue("MIDI-Ports", "Output", "zwei");
    // The fallback makes a lost entry fail the comparison instead of reading an empty optional.
    QCOMPARE(again.Value("MIDI-Ports", "Output").value_or("fehlt"), QByteArray("zwei"));
    QCOMPARE(again.Value("MIDI-Ports", "Z").value_or("fehlt"), QByteArray("1"));
  }

  void CrashWhileWritingKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    const QByteArray old = "[Playlist]\r\nFILES=1\r\nPATH 1=/alt.mid\r\n";
    Write(ini, old);
    IniFile file;
    QVERIFY(file.Load(ini));
    // About 400 kB of values, numbered from PATH 2 because PATH 1 exists, so a partly written file
    // would differ plainly from the old one.
    for (int i = 0; i < 2000; ++i)
      file.SetValue("Playlist", QString("PATH %1").arg(i + 2), QByteArray(200, 'x'));
    // The child works on its own copy of the loaded file. Both of its ways out use _exit, which
    // runs no destructors: otherwise the child would remove the temporary folder the parent still
    // needs.
    const pid_t child = fork();
    if (child == 0) {
      // The process dies after writing and before the new file replaces the old one.
      file.Save(ini, [] { _exit(3); });
      // Reached only if Save returns. The status 3 checked below therefore proves that the hook
      // was called.
      _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WEXITSTATUS(status), 3);
    QCOMPARE(Read(ini), old);
  }

  void AboutContactsAreEmptyUnlessTheFileNamesThem() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Zelbrin.ini");
    // A missing file, and below a file without the section, both give empty texts: no built-in
    // address steps in.
    QVERIFY(LoadAboutContacts(path).supportAddress.isEmpty());
    Write(path, "[Playlist]\r\nFILES=0\r\n");
    QVERIFY(LoadAboutContacts(path).donationPage.isEmpty());
    Write(path,
          "[About]\r\nSupportAddress=hilfe@example.org\r\nDonationPage=https://example.org/spenden\r\n");
    QCOMPARE(LoadAboutContacts(path).supportAddress, QString("hilfe@example.org"));
    QCOMPARE(LoadAboutContacts(path).donationPage, QString("https://example.org/spenden"));
  }

  // The match is by whole folder names: a trailing slash does no harm, and /usrdata is not taken
  // for something below /usr.
  void InstalledProgramKeepsNoDataInItsFolder() {
    QVERIFY(IsSystemProgramFolder("/usr/bin"));
    QVERIFY(IsSystemProgramFolder("/usr/local/bin/"));
    QVERIFY(IsSystemProgramFolder("/opt/zelbrin/bin"));
    QVERIFY(!IsSystemProgramFolder("/home/anna/zelbrin/build/src/app"));
    QVERIFY(!IsSystemProgramFolder("/usrdata/zelbrin"));
  }

  void UnreadableFileChangesNothing() {
    if (geteuid() == 0) QSKIP("root reads every file");
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    Write(ini, "[Playlist]\r\nFILES=0\r\n");
    // The owner may write but not read. Saving has to fail as well, since the sections it must
    // keep cannot be read.
    QFile::setPermissions(ini, QFileDevice::WriteOwner);
    std::vector<std::string> list;
    QVERIFY(!LoadPlaylist(ini, list));
    QVERIFY(!SavePlaylist(ini, {"/a.mid"}));
  }

  // Every way of naming one file finds its entry, whichever way it was saved.
  void SongEntriesFollowTheFileNotItsName() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    const std::string folder = dir.path().toStdString();
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const std::string file = folder + "/sub/Lied.kar";
    // The file has to exist for links and dots in its name to be resolved.
    Write(QString::fromStdString(file), "MThd");
    QVERIFY(symlink((folder + "/sub").c_str(), (folder + "/link").c_str()) == 0);
    const QString previous = QDir::currentPath();
    // The relative names below are resolved against the current folder. That folder belongs to the
    // whole process, so it is put back at the end.
    QVERIFY(QDir::setCurrent(dir.path() + "/sub"));
    const std::vector<std::string> names{file,
                                         "./Lied.kar",
                                         "Lied.kar",
                                         "../sub/./Lied.kar",
                                         folder + "/link/Lied.kar",
                                         folder + "//sub/../sub/Lied.kar"};
    // Six ways to save times six ways to load: 36 pairs, each of which must meet the same entry.
    for (const std::string& saved : names) {
      QVERIFY(SaveSongEncoding(ini, saved, "KOI8-R"));
      SongSettings settings = Chosen(-3, 85, true, {2, 5}, -150);
      // The numbers all differ, so two fields swapped in the file would show. Volume 0, like
      // master 0 below, is a real setting and must not come back as "not set".
      settings.mixer.channels[9] = {.volume = 0,
                                    .pan = 127,
                                    .reverb = 1,
                                    .chorus = 2,
                                    .program = 3,
                                    .bankMsb = 4,
                                    .bankLsb = 5,
                                    .locked = true,
                                    .soloed = true};
      settings.mixer.channels[2].muted = true;
      settings.mixer.master = 0;
      QVERIFY(SaveSongSettings(ini, saved, settings));
      for (const std::string& loaded : names) {
        QCOMPARE(LoadSongEncoding(ini, loaded), QString("KOI8-R"));
        QCOMPARE(LoadSongSettings(ini, loaded), std::optional<SongSettings>(settings));
      }
      QVERIFY(ForgetSongSettings(ini, saved));
      QCOMPARE(LoadSongSettings(ini, file), std::nullopt);
      QCOMPARE(LoadSongEncoding(ini, file), QString("KOI8-R"));  // forgetting keeps the code page
      // Saving a code page again replaces the one kept, here KOI8-R by UTF-8.
      QVERIFY(SaveSongEncoding(ini, saved, "UTF-8"));
      QCOMPARE(LoadSongEncoding(ini, file), QString("UTF-8"));
    }
    QVERIFY(QDir::setCurrent(previous));
    // One entry each, under the canonical name, however often it was saved.
    const QByteArray content = Read(ini);
    // The settings were forgotten in every round, so the one line left holds the code page.
    QCOMPARE(content.count(QByteArray::fromStdString(file + "=")), 1);
  }

  // Names that are not UTF-8 are keys of their own: two Latin-1 names that would read alike as
  // text keep apart, and the bytes come back as they went in.
  void SongEntriesOfNamesThatAreNotUtf8() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    const std::string folder = dir.path().toStdString();
    // The literal is split after the escape because "dc" are hex digits too and would be read as
    // part of it.
    const std::string ae = folder +
                           "/M\xe4"
                           "dchen.kar",
                      oe = folder +
                           "/M\xf6"
                           "dchen.kar";
    for (const std::string& name : {ae, oe}) {
      // Created through the system call with the raw bytes, as a QString could not carry this name
      // unchanged.
      const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
      QVERIFY(fd >= 0);
      close(fd);
    }
    QVERIFY(SaveSongSettings(ini, ae, Chosen(2, 100, false, {}, 0)));
    QVERIFY(SaveSongSettings(ini, oe, Chosen(-5, 100, false, {1}, 0)));
    QVERIFY(SaveSongEncoding(ini, ae, "Windows-1252"));
    QCOMPARE(LoadSongSettings(ini, ae)->transpose, 2);
    QCOMPARE(LoadSongSettings(ini, oe)->transpose, -5);
    QCOMPARE(LoadSongSettings(ini, oe)->mutedTracks, std::vector<int>{1});
    QCOMPARE(LoadSongEncoding(ini, ae), QString("Windows-1252"));
    // The code page was saved for the other name only; a name without one gives an empty text.
    QCOMPARE(LoadSongEncoding(ini, oe), QString());
    QVERIFY(Read(ini).contains(QByteArray::fromStdString(ae + "=")));
  }

  // Entries edited by hand: what is out of range or unreadable keeps its default, the rest loads;
  // names that cannot be keys are refused.
  void SongEntriesReadBackCarefully() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zelbrin.ini");
    struct Case {
      QByteArray value;
      SongSettings expected;
    };
    // The mixer fields are, in order, volume, pan, reverb, chorus, program, bank MSB, bank LSB and
    // the switches; an empty one is not set. So "1=30,,,,40" gives channel 1 volume 30 and program
    // 40. Values outside 0 to 127 are dropped one by one, as are channels 0, 17 and x. In "muted:3
    // 1 x 4" both x and the 1 that follows 3 are passed over.
    const std::vector<Case> cases{
        {"transpose:99;tempo:500;offset:-70000;melody:off", Chosen(0, 100, true, {}, 0)},
        {"tempo:120;later:7;muted:3 1 x 4", Chosen(0, 120, false, {3, 4}, 0)},
        {" offset : 250 ; transpose : -24 ", Chosen(-24, 100, false, {}, 250)},
        {"", {}},
        {"mixer:1=30,,,,40,, 16=,0,127,,,, 17=5 0=5 x=5",
         WithMixer({{0, {.volume = 30, .program = 40}}, {15, {.pan = 0, .reverb = 127}}})},
        {"mixer:2=128,-1,x,,200", {}},
        // Switches after the numbers, in any order, unknown letters passed over; the master volume.
        {"mixer:3=,,,,5,,,sxl 4=,,,,,,,m master=64",
         [] {
           // WithMixer sets channels only, so the master volume is added afterwards. In "sxl" the
           // s means soloed and the l locked, while x is unknown.
           SongSettings s =
               WithMixer({{2, {.program = 5, .locked = true, .soloed = true}}, {3, {.muted = true}}});
           s.mixer.master = 64;
           return s;
         }()},
        {"mixer:master=200 master=x", {}},
    };
    for (const Case& c : cases) {
      Write(ini, "[Songs]\r\n/songs/a.kar=" + c.value + "\r\n");
      // An entry with nothing usable in it still loads, as default settings; no value at all comes
      // back only when there is no entry.
      QCOMPARE(LoadSongSettings(ini, "/songs/a.kar"), std::optional<SongSettings>(c.expected));
    }
    // As a key, each of these would be read back differently: an equals sign ends the key early, a
    // line end breaks the line, a trailing blank is trimmed, and a leading bracket or semicolon
    // starts a section or a comment.
    for (const std::string bad : {"", "/a=b.kar", "/a\nb.kar", "/a.kar ", "[x.kar", ";x.kar"}) {
      QVERIFY(!SaveSongSettings(ini, bad, {}));
      QVERIFY(!SaveSongEncoding(ini, bad, "UTF-8"));
    }
  }
};

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included after it.
QTEST_MAIN(TestSettings)
#include "tst_Settings.moc"
