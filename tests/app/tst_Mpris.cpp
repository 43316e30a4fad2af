// The player on a private session bus (ctest runs this under dbus-run-session): a D-Bus client
// drives the window, and the window's own clicks reach the client as PropertiesChanged.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "app/Main.h"
#include "app/MprisService.h"
#include "platform/VirtualMidi.h"
#include "song/Messages.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// An MPRIS player owns one bus name and exports both interfaces, kRoot and kPlayer, on the same
// fixed object path, so the tests tell them apart by interface only.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.zelbrin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Multiplies before it divides, so the result is rounded down just once: 1500 ms gives 1440 ticks,
// 20000 ms gives 19200. The product fits in 32 bits up to roughly 8.9 million ms.
uint32_t Ticks(uint32_t ms) {
  return ms * 480 / 500;  // 480 per quarter at 120 BPM
}

// One note on channel 0 for lengthMs; a track name and karaoke tag lines when given.
std::string Song(const QString& dir, const QString& name, uint32_t lengthMs,
                 const std::string& trackName = {}, const std::vector<std::string>& tags = {}) {
  TrackBuilder t;
  // 500000 microseconds per quarter is 120 BPM. This value and the 480 given to SmfBuilder below
  // are what Ticks() assumes; changing one of them alone would give songs of the wrong length.
  t.Tempo(0, 500000);
  // With an empty name no event is written at all, which is how a test gets a song whose title has
  // to come from its file name.
  if (!trackName.empty()) t.TrackName(0, trackName);
  for (const std::string& tag : tags) t.Text(0, tag);
  t.NoteOn(0, 0, 60, 100).NoteOff(Ticks(lengthMs), 0, 60).EndOfTrack();
  const test::Bytes bytes = SmfBuilder(0, 480).AddTrack(t).Build();
  const QString path = dir + "/" + name;
  // The file is closed, and its buffer written out, when f goes out of scope on return, so the
  // caller can load it at once. If it cannot be opened the result is an empty path.
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path.toStdString();
}

// A map nested in a variant arrives from the bus as an undecoded QDBusArgument, on which toMap()
// would give an empty map. It is therefore demarshalled here first; a value that is already a map
// takes the second way.
QVariantMap ToMap(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

}  // namespace

// What arrives at a desktop's player applet.
class BusListener : public QObject {
  Q_OBJECT
 public:
  // Oldest first, one map per signal. The listener lives as long as the test object, so init() has
  // to empty both lists between tests.
  std::vector<QVariantMap> changes;
  std::vector<qlonglong> seeks;

  /// The last announced value of a Player property, invalid when none was announced.
  QVariant Last(const QString& name) const {
    // Searches from the newest signal back, because a signal carries just the properties that
    // changed. The value found may thus be older than the action under test: a wait on it proves
    // something only if the expected value differs from the one announced before.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
      if (it->contains(name)) return it->value(name);
    // An invalid QVariant differs from every value the tests expect, so a QTRY_COMPARE on it keeps
    // waiting for the signal.
    return {};
  }

 public slots:
  // The third argument, the names of properties invalidated without a value, is not kept, so
  // Last() sees only changes announced together with their value.
  void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == kPlayer) changes.push_back(changed);
  }
  // Microseconds, as MPRIS counts time, while the song lengths in these tests are in milliseconds.
  void Seeked(qlonglong position) { seeks.push_back(position); }
};

// Runs both ends of the bus in one process and one thread: the window with its MprisService, and a
// second connection, client, in the role of the desktop. A test calls Open(), acts through Call(),
// Get() and SetLoop() or on the form directly, then checks the other end: the process-wide
// playback state, the form, or what listener has received. Since both ends share one event loop,
// each wait for the window has to process events, hence Call()'s own loop and the QTRY macros.
// init() and cleanup() keep files, signals and tempo from passing between tests.
class TestMpris : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  // Texts the program would show in a box, collected by the hook from init(). Tests that expect no
  // complaint check that it stays empty.
  std::vector<std::string> messages;
  std::unique_ptr<TMainForm> form;
  // Built on the form, and destroying the form takes the name off the bus, so cleanup() does not
  // delete it. The pointer must not be used after form.reset().
  MprisService* service = nullptr;
  // QDBusConnection has no default constructor, so the member starts under a name that was never
  // connected; initTestCase() replaces it.
  QDBusConnection client{QStringLiteral("unset")};
  BusListener listener;

  void Open() {
    auto system = std::make_unique<VirtualMidiSystem>();
    system->AddOutput("Out A");
    TMainFormSetup setup;
    setup.System = std::move(system);
    // Settings go into the test's own temporary folder, so nothing saved by one test reaches the
    // next.
    setup.SettingsPath = dir->filePath("Zelbrin.ini");
    setup.Arguments = {"/usr/bin/zelbrin"};
    form = std::make_unique<TMainForm>(std::move(setup));
    service = new MprisService(form.get());
    form->show();
    // On a timeout this macro returns from Open() only; the failure is recorded, but the calling
    // test carries on with its next line.
    QTRY_VERIFY_WITH_TIMEOUT(form->StartupDone(), 10000);
  }

  // A call from another connection, as another program makes it; the window's loop runs meanwhile.
  QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    call.setArguments(arguments);
    // The call must not block: the service that answers it runs in this same thread, and a
    // blocking wait would keep it from ever replying.
    QDBusPendingCall pending = client.asyncCall(call, 5000);
    QElapsedTimer waited;
    waited.start();
    // Waits a little longer than the 5000 ms limit of the call itself, so a missing answer ends as
    // the bus's timeout error and not as an unfinished call.
    while (!pending.isFinished() && waited.elapsed() < 6000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pending.reply();
  }
  QVariant Get(const QString& name, const QString& interface = kPlayer) {
    const QDBusMessage reply =
        Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    // A refused or failed read becomes an invalid QVariant, which converts to false, 0 or an empty
    // string.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Properties.Get returns its value wrapped in a D-Bus variant, so there is one more layer to
    // take off than with an ordinary reply.
    return reply.arguments().first().value<QDBusVariant>().variant();
  }
  QDBusMessage SetLoop(const QString& status) {
    // The value is wrapped in QDBusVariant because Set takes a variant as its third argument; a
    // bare string would give the call a different signature.
    return Call(QStringLiteral("org.freedesktop.DBus.Properties"), "Set",
                {kPlayer, QStringLiteral("LoopStatus"), QVariant::fromValue(QDBusVariant(status))});
  }
  QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
  QVariantMap Metadata() { return ToMap(Get(QStringLiteral("Metadata"))); }

 private slots:
  void initTestCase() {
    // A skip in initTestCase() skips all the tests of the class, so without a bus the run does not
    // fail.
    if (!QDBusConnection::sessionBus().isConnected())
      QSKIP("no session bus: run under dbus-run-session (ctest does)");
    // A connection of its own gets its own unique name on the bus, so its calls travel through the
    // bus daemon like those of another program.
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    QVERIFY(client.isConnected());
    // Subscribed once, before any window exists: a match on a bus name does not need an owner yet.
    // The SLOT signature has to agree with the argument types of the signal.
    QVERIFY(client.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), &listener,
                           SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(client.connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), &listener,
                           SLOT(Seeked(qlonglong))));
  }
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
    listener.changes.clear();
    listener.seeks.clear();
  }
  void cleanup() {
    // The window goes first, while the message hook and the temporary folder are still in place.
    form.reset();
    // The tempo is process-wide and outlives the form; without this, the 125 or so left by a tempo
    // test could reach the next one.
    TempoPercent.store(100);
    SetMessageHook(nullptr);
  }

  // The rows go down the order of preference: karaoke title tags, then the track name without
  // surrounding blanks, then the file name with its extension but without its folder. An empty tag
  // or a name of blanks counts as missing.
  void TitleFromKaraokeTagsTrackNameOrFileName_data() {
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("title");
    QTest::newRow("karaoke title") << "@TAlle meine Entchen"
                                   << "Melodie"
                                   << "Alle meine Entchen";
    QTest::newRow("title lines") << "@TAlle meine Entchen - @TVolkslied"
                                 << ""
                                 << "Alle meine Entchen - Volkslied";
    QTest::newRow("empty title tag") << "@T"
                                     << "Melodie"
                                     << "Melodie";
    QTest::newRow("track name") << ""
                                << "  Melodie "
                                << "Melodie";
    QTest::newRow("file name") << ""
                               << "  "
                               << "lied.kar";
  }
  void TitleFromKaraokeTagsTrackNameOrFileName() {
    QFETCH(QString, tags);
    QFETCH(QString, track);
    QFETCH(QString, title);
    QCOMPARE(MprisTitle(tags, track, QStringLiteral("/musik/lied.kar")), title);
  }

  void TheApplicationIsOnTheBus() {
    Open();
    QVERIFY(service->Registered());
    // Asks the bus daemon and not the service. This call may block, since the daemon answers it
    // and not this thread.
    QVERIFY(client.interface()->isServiceRegistered(kService).value());
    QCOMPARE(Get(QStringLiteral("Identity"), kRoot).toString(), QString("Zelbrin"));
    QCOMPARE(Get(QStringLiteral("DesktopEntry"), kRoot).toString(), QString("org.zelbrin.Zelbrin"));
    QCOMPARE(Get(QStringLiteral("SupportedUriSchemes"), kRoot).toStringList(), QStringList{"file"});
    // Nothing loaded: nothing to play, pause or seek, and the Play key does nothing.
    QCOMPARE(Status(), QString("Stopped"));
    QCOMPARE(Get(QStringLiteral("CanPlay")).toBool(), false);
    QCOMPARE(Get(QStringLiteral("CanSeek")).toBool(), false);
    QCOMPARE(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // With no song loaded Play still gets a normal reply, not an error; only the unchanged state
    // shows that it did nothing.
    QCOMPARE(Call(kPlayer, "Play").type(), QDBusMessage::ReplyMessage);
    // 2 is the stopped state and 1 the paused one, as the tests below pair them with
    // PlaybackStatus.
    QCOMPARE(TransportState.load(), uint8_t{2});

    form->hide();
    QCOMPARE(Call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
    QVERIFY(form->isVisible());
    QCOMPARE(Call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
    QVERIFY(!form->isVisible());
    // Quit only closes the window, while the object lives on in form. The name is checked once
    // that object is destroyed.
    form.reset();
    QTRY_VERIFY(!client.interface()->isServiceRegistered(kService).value());
  }

  void PlayPauseStopAndSeekThroughTheBus() {
    Open();
    const std::string song = Song(dir->path(), "lang lied.mid", 20000, "Melodie");
    QCOMPARE(form->LoadFile(song), 0);
    QCOMPARE(Status(), QString("Playing"));
    const QVariantMap meta = Metadata();
    QCOMPARE(meta.value("xesam:title").toString(), QString("Melodie"));
    // Milliseconds to microseconds: 20000 ms must read as 20000000.
    QCOMPARE(meta.value("mpris:length").toLongLong(), 20000LL * 1000);
    // A URL carries no raw blank.
    const QString url = meta.value("xesam:url").toString();
    QVERIFY2(url.startsWith("file:///") && url.endsWith("/lang%20lied.mid"), qPrintable(url));
    QCOMPARE(QUrl(url).toLocalFile().toStdString(), song);
    QVERIFY(Get(QStringLiteral("CanSeek")).toBool());

    QCOMPARE(Call(kPlayer, "Pause").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(TransportState.load(), uint8_t{1});
    QCOMPARE(Status(), QString("Paused"));
    QVERIFY(!Playing.load());
    QCOMPARE(Call(kPlayer, "PlayPause").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Status(), QString("Playing"));
    QVERIFY(Playing.load());

    // To 12 s on the progress bar's path: playing on from there, and the applet hears of the jump.
    const QDBusObjectPath track = meta.value("mpris:trackid").value<QDBusObjectPath>();
    // SetPosition takes an absolute place and the id of the song it is meant for, so a late
    // request cannot move a song loaded since. 12000000 is 12 s into a song of 20 s.
    QCOMPARE(Call(kPlayer, "SetPosition", {QVariant::fromValue(track), qlonglong{12000000}}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(Playing.load());
    QTRY_VERIFY(Get(QStringLiteral("Position")).toLongLong() >= 12000000);
    QTRY_COMPARE(listener.seeks.size(), size_t{1});
    QCOMPARE(listener.seeks[0], 12000000LL);
    // Back by 10 s from where it is now.
    const QDBusMessage sought = Call(kPlayer, "Seek", {qlonglong{-10000000}});
    QVERIFY2(sought.type() == QDBusMessage::ReplyMessage, qPrintable(sought.errorMessage()));
    // The song clock takes the jump on the next timer tick.
    QTRY_VERIFY(Get(QStringLiteral("Position")).toLongLong() < 5000000);
    const qlonglong back = Get(QStringLiteral("Position")).toLongLong();
    // The position had reached at least 12 s before the seek, so 10 s back cannot land below 2 s.
    // The limit of 5 s above leaves room for the time that passes while the test runs.
    QVERIFY2(back >= 2000000, QByteArray::number(back));
    // Another song's id, a place past the end: nothing moves.
    Call(kPlayer, "SetPosition",
         {QVariant::fromValue(QDBusObjectPath("/org/zelbrin/Zelbrin/Track/999")), qlonglong{1000000}});
    Call(kPlayer, "SetPosition", {QVariant::fromValue(track), qlonglong{30000000}});
    // Had the call with the foreign id been obeyed, the position would be near 1 s, below back,
    // which is at least 2 s.
    QVERIFY(Get(QStringLiteral("Position")).toLongLong() >= back);
    // One signal for SetPosition and one for Seek; the two ignored calls do not count.
    QTRY_COMPARE(listener.seeks.size(), size_t{2});

    // Stop is a full stop, whether the song plays or is paused.
    QCOMPARE(Call(kPlayer, "Stop").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(TransportState.load(), uint8_t{2});
    QCOMPARE(form->StatusText(0), QString("0:00"));
    QCOMPARE(Status(), QString("Stopped"));
    QCOMPARE(Get(QStringLiteral("Position")).toLongLong(), 0LL);
    QCOMPARE(Call(kPlayer, "Play").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Status(), QString("Playing"));
    QTRY_VERIFY(Get(QStringLiteral("Position")).toLongLong() < 1000000);  // from the start
    QVERIFY(messages.empty());
  }

  // The rate is the tempo control: a desktop applet reads it to move the position on, and may
  // set it within the control's range.
  void RateIsTheTempo() {
    Open();
    QCOMPARE(form->LoadFile(Song(dir->path(), "lang.mid", 20000, "Melodie")), 0);
    QCOMPARE(Get(QStringLiteral("Rate")).toDouble(), 1.0);
    QCOMPARE(Get(QStringLiteral("MinimumRate")).toDouble(), 0.25);
    QCOMPARE(Get(QStringLiteral("MaximumRate")).toDouble(), 2.0);
    form->SpinEditTempo->setValue(75);
    QTRY_COMPARE(listener.Last("Rate"), QVariant(0.75));
    // Hands back the reply type only; whether a rate was taken has to be read from the tempo.
    const auto set = [&](double rate) {
      return Call(QStringLiteral("org.freedesktop.DBus.Properties"), "Set",
                  {kPlayer, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(rate))})
          .type();
    };
    QCOMPARE(set(0.5), QDBusMessage::ReplyMessage);
    QCOMPARE(form->SpinEditTempo->value(), 50);
    QCOMPARE(TempoPercent.load(), 50u);
    QTRY_COMPARE(listener.Last("Rate"), QVariant(0.5));
    set(3.0);  // beyond the range: nothing changes
    set(0.0);
    // Values out of range are dropped, not clamped: with clamping, 0.0 would have become the
    // minimum rate and left 25 here.
    QCOMPARE(TempoPercent.load(), 50u);
    set(1.23);  // to the control's steps
    // 1.23 is 123 %, and the control settles on 125.
    QCOMPARE(TempoPercent.load(), 125u);
    // A new song plays at its own tempo.
    QCOMPARE(form->LoadFile(Song(dir->path(), "zwei.mid", 20000, "Zwei")), 0);
    QTRY_COMPARE(listener.Last("Rate"), QVariant(1.0));
  }

  void NextAndPreviousWalkThePlaylist() {
    Open();
    const std::string a = Song(dir->path(), "a.mid", 20000, "Erstes");
    const std::string b = Song(dir->path(), "b.mid", 20000, "Zweites");
    QVERIFY(!Get(QStringLiteral("CanGoNext")).toBool());
    // Setting the entries starts nothing, so the list has a next entry but no previous one.
    form->Playlist.SetEntries({a, b});
    QCOMPARE(Get(QStringLiteral("CanGoNext")).toBool(), true);
    QCOMPARE(Get(QStringLiteral("CanGoPrevious")).toBool(), false);

    // As the list button: the list plays from its first entry.
    Call(kPlayer, "Next");
    QTRY_VERIFY(form->AutoPlay);
    QTRY_COMPARE(Metadata().value("xesam:title").toString(), QString("Erstes"));
    QCOMPARE(Get(QStringLiteral("CanGoPrevious")).toBool(), false);
    Call(kPlayer, "Next");
    QTRY_COMPARE(Metadata().value("xesam:title").toString(), QString("Zweites"));
    QCOMPARE(Get(QStringLiteral("CanGoNext")).toBool(), false);  // the last entry, no loop
    QCOMPARE(Get(QStringLiteral("CanGoPrevious")).toBool(), true);
    QTRY_COMPARE(listener.Last("CanGoNext"), QVariant(false));
    Call(kPlayer, "Next");  // nowhere to go: nothing happens
    QCOMPARE(Metadata().value("xesam:title").toString(), QString("Zweites"));
    QVERIFY(Playing.load());
    Call(kPlayer, "Previous");
    QTRY_COMPARE(Metadata().value("xesam:title").toString(), QString("Erstes"));

    // The loop button makes the list go round; the bus sets it as the window's button does.
    QCOMPARE(Call(QStringLiteral("org.freedesktop.DBus.Properties"), "Set",
                  {kPlayer, QStringLiteral("LoopStatus"),
                   QVariant::fromValue(QDBusVariant(QStringLiteral("Playlist")))})
                 .type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(form->LoopMode);
    QCOMPARE(Get(QStringLiteral("LoopStatus")).toString(), QString("Playlist"));
    // While the list plays, the loop repeats the list: a song's repeat is refused, not turned
    // into the list's.
    SetLoop(QStringLiteral("None"));
    // The loop is switched off first so that the following request for Track has something to
    // show: taken as the list's loop, it would turn LoopMode on again.
    QVERIFY(!form->LoopMode);
    SetLoop(QStringLiteral("Track"));
    QVERIFY(!form->LoopMode);
    QCOMPARE(Get(QStringLiteral("LoopStatus")).toString(), QString("None"));
    SetLoop(QStringLiteral("Playlist"));
    // From the first of two entries, Previous goes round to the last, and Next from there back to
    // the first.
    Call(kPlayer, "Previous");
    QTRY_COMPARE(Metadata().value("xesam:title").toString(), QString("Zweites"));
    Call(kPlayer, "Next");
    QTRY_COMPARE(Metadata().value("xesam:title").toString(), QString("Erstes"));
    QVERIFY(messages.empty());
  }

  // The title is read in the song's code page, as the window shows it, not as Windows-1252.
  void TitleInTheSongsCodePage() {
    Open();
    const std::string cyrillic =
        Song(dir->path(), "lied.mid", 1500, "\xCF\xE5\xF1\xED\xFF",  // "Песня"
             {"\xCF\xF3\xF1\xF2\xFC \xE1\xE5\xE3\xF3\xF2 \xED\xE5\xF3\xEA\xEB\xFE\xE6\xE5 "
              "\xEF\xE5\xF8\xE5\xF5\xEE\xE4\xFB \xEF\xEE \xEB\xF3\xE6\xE0\xEC"});
    QCOMPARE(form->LoadFile(cyrillic), 0);
    // The file holds one byte per letter, while this source is UTF-8, so the expected text needs
    // fromUtf8.
    QCOMPARE(Metadata().value("xesam:title").toString(), QString::fromUtf8("Песня"));
  }

  void WindowClicksAndSongEndAreAnnounced() {
    Open();
    const std::string kar =
        Song(dir->path(), "lied.kar", 1500, "Melodie", {"@KMIDI KARAOKE FILE", "@TAlle meine Entchen"});
    // The song has both a track name and an @T line, so the title checked below also shows that
    // the tag wins in a real file.
    QCOMPARE(form->LoadFile(kar), 0);
    QTRY_COMPARE(listener.Last("PlaybackStatus"), QVariant("Playing"));
    const QVariantMap meta = ToMap(listener.Last("Metadata"));
    QCOMPARE(meta.value("xesam:title").toString(), QString("Alle meine Entchen"));
    QCOMPARE(listener.Last("CanPlay"), QVariant(true));

    form->LoopBtnClick();
    QTRY_COMPARE(listener.Last("LoopStatus"), QVariant("Track"));
    form->LoopBtnClick();
    QTRY_COMPARE(listener.Last("LoopStatus"), QVariant("None"));
    // Without the list playing, what the bus sets reads back as set.
    QCOMPARE(SetLoop(QStringLiteral("Track")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Get(QStringLiteral("LoopStatus")).toString(), QString("Track"));
    SetLoop(QStringLiteral("Playlist"));
    QCOMPARE(Get(QStringLiteral("LoopStatus")).toString(), QString("Track"));
    // The repeat has to be off here, or the song of 1.5 s would start over and the wait for its
    // end would time out.
    SetLoop(QStringLiteral("None"));

    // The song ends by itself: stopped and rewound, and the applet knows.
    QTRY_COMPARE_WITH_TIMEOUT(listener.Last("PlaybackStatus"), QVariant("Stopped"), 8000);
    QCOMPARE(Status(), QString("Stopped"));

    form->ImgButtonPLAYMouseDown();
    QTRY_COMPARE(listener.Last("PlaybackStatus"), QVariant("Playing"));
    form->ImgButtonSTOPMouseDown();
    // The window's stop button pauses and keeps the place, unlike Stop on the bus, which rewinds:
    // hence "Paused" below.
    form->StopBtnClick();
    QTRY_COMPARE(listener.Last("PlaybackStatus"), QVariant("Paused"));
    const int width = form->ProgressBar->width();
    form->ProgressBarMouseDown(width / 2);
    QTRY_COMPARE(listener.seeks.size(), size_t{1});
    // SeekTime gives milliseconds and the signal carries microseconds. Half the bar of a 1500 ms
    // song is about 750 ms, so roughly 750000, which the next check confirms without relying on
    // SeekTime.
    QCOMPARE(listener.seeks[0], qlonglong{SeekTime(width / 2, width, 1500)} * 1000);
    QVERIFY(listener.seeks[0] > 700000 && listener.seeks[0] < 800000);

    // A new song: a new track id.
    const std::string other = Song(dir->path(), "anders.mid", 5000);
    form->LoadFile(other);
    QTRY_COMPARE(ToMap(listener.Last("Metadata")).value("xesam:title").toString(), QString("anders.mid"));
    QVERIFY(ToMap(listener.Last("Metadata")).value("mpris:trackid").value<QDBusObjectPath>() !=
            meta.value("mpris:trackid").value<QDBusObjectPath>());
  }

  void OpenUriHandsOverLikeASecondStart() {
    Open();
    const std::string kar = Song(dir->path(), "Lied mit Blank.KAR", 20000, "Melodie");
    const QString url = QUrl::fromLocalFile(QString::fromStdString(kar)).toString();
    QCOMPARE(Call(kPlayer, "OpenUri", {url}).type(), QDBusMessage::ReplyMessage);
    // The load may come after the reply, so this retries; the null test comes first because
    // nothing is loaded until then.
    QTRY_VERIFY(CurrentSong.load() != nullptr && CurrentSong.load()->FileName == kar);
    QTRY_COMPARE(Status(), QString("Playing"));

    // Neither this file nor gone.mid is created. With the foreign scheme and the text that is no
    // URI, they make four requests that must fail with the same error and leave the loaded song
    // alone.
    const QString text = QUrl::fromLocalFile(dir->filePath("notes.txt")).toString();
    const QString gone = QUrl::fromLocalFile(dir->filePath("gone.mid")).toString();
    for (const QString& bad : {QString("http://example.org/a.mid"), text, gone, QString("kein uri")}) {
      const QDBusMessage reply = Call(kPlayer, "OpenUri", {bad});
      QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
      QCOMPARE(reply.errorName(), QString("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    QCOMPARE(CurrentSong.load()->FileName, kar);
    QVERIFY(messages.empty());  // refused at the bus, no message box in the window
  }

  // A load whose box waits for the user (here: a file that cannot be read) does not hold up the
  // caller: the reply has arrived while the box is open.
  void OpenUriAnswersBeforeTheLoadShowsABox() {
    Open();
    const QString junk = dir->filePath("kaputt.mid");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is given because the data contains zero bytes; without it, write() would stop
    // after "junk".
    f.write("junk\0\0\0\0", 8);
    f.close();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kPlayer, QStringLiteral("OpenUri"));
    call.setArguments({QUrl::fromLocalFile(junk).toString()});
    // Sent by hand and not through Call(), because the hook below has to watch the pending call
    // while the box counts as open. No events are processed before the hook is set, so the load
    // cannot run ahead of it.
    QDBusPendingCall pending = client.asyncCall(call, 5000);
    bool boxShown = false, answeredMeanwhile = false;
    SetMessageHook([&](const std::string& text) {
      messages.push_back(text);
      boxShown = true;
      // As the box's own loop does until the user closes it.
      QElapsedTimer open;
      open.start();
      // The 3000 ms stay below the call's own limit of 5000 ms. A timed-out call also counts as
      // finished, so a longer wait could take a timeout for an answer.
      while (!pending.isFinished() && open.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      answeredMeanwhile = pending.isFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(boxShown, 6000);
    QVERIFY(answeredMeanwhile);
    QCOMPARE(pending.reply().type(), QDBusMessage::ReplyMessage);
    QVERIFY(QString::fromStdString(messages.back()).startsWith("Datei kann nicht geladen werden."));
  }

  void AnOpenDialogKeepsTheBusOut() {
    Open();
    QCOMPARE(form->LoadFile(Song(dir->path(), "lang.mid", 20000)), 0);
    QDialog dialog(form.get());
    dialog.setModal(true);
    // show() and not exec(), so the test itself can go on while the dialog is modal; the next line
    // waits until Qt really reports it as the active one.
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    for (const char* method : {"Pause", "Stop", "Next", "PlayPause"}) {
      const QDBusMessage reply = Call(kPlayer, method);
      QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
      QCOMPARE(reply.errorName(), QString("org.zelbrin.Zelbrin.Error.Busy"));
    }
    QCOMPARE(Call(kRoot, "Quit").type(), QDBusMessage::ErrorMessage);
    QVERIFY(form->isVisible());
    // After four refused commands and a refused Quit the song still plays, so each error came
    // without a side effect.
    QVERIFY(Playing.load());
    dialog.close();
    QCOMPARE(Call(kPlayer, "Pause").type(), QDBusMessage::ReplyMessage);
    QVERIFY(!Playing.load());
  }

  void WithoutABusTheWindowPlaysAsBefore() {
    Open();
    // Frees the name held since Open(); otherwise the last check would find this service and not
    // show whether the one without a bus registered.
    delete service;
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    // Given a dead connection, the service is still constructed and reports itself unregistered;
    // loading and pausing in the window then have to work with it attached.
    auto* offBus = new MprisService(form.get(), none);
    QVERIFY(!offBus->Registered());
    QCOMPARE(form->LoadFile(Song(dir->path(), "kurz.mid", 20000)), 0);
    QVERIFY(Playing.load());
    form->StopBtnClick();
    QCOMPARE(TransportState.load(), uint8_t{1});
    QVERIFY(!client.interface()->isServiceRegistered(kService).value());
  }
};

QTEST_MAIN(TestMpris)
#include "tst_Mpris.moc"
