// The command line, file-name rules, seek arithmetic and the start-up port choice.
#include <QtTest>

#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/PortChoice.h"

using namespace zelbrin;

// Checks plain functions by their return values, with no window and no MIDI device. Two tables
// feed argument lists to ParseArguments, which picks a file name from loose arguments, and to
// ParseOptions, which also reads the switches. The other tests cover SeekTime, which turns a
// position on a bar into a song time, and the two port functions, which return an index into the
// list of names or -1 for no choice.
class TestCommandLine : public QObject {
  Q_OBJECT
 private slots:
  void Arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("relative name unchanged") << QStringList{"song.mid"} << "song.mid";
    // A shell splits an unquoted path at its blank; the pieces are put together again with one
    // blank between them.
    QTest::newRow("path split at its blank is joined")
        << QStringList{"/home/u/Meine", "Lieder/a.mid"} << "/home/u/Meine Lieder/a.mid";
    // The join starts at the argument with the leading slash, so "x" is dropped and "/a b" and
    // "c.kar" give "/a b c.kar".
    QTest::newRow("absolute path takes the rest") << QStringList{"x", "/a b", "c.kar"} << "/a b c.kar";
    QTest::newRow("otherwise the last argument") << QStringList{"a.mid", "b.mid"} << "b.mid";
    QTest::newRow("-f leaves it to the options") << QStringList{"-f", "/x.mid"} << "";
    // ParseArguments does not interpret this form; ParseOptions takes the name out of it.
    QTest::newRow("--file=... taken whole") << QStringList{"--file=/x.mid"} << "--file=/x.mid";
    QTest::newRow("surrounding blanks trimmed") << QStringList{" song.kar\t"} << "song.kar";
  }
  void Arguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    // The first element is the program's own path. It starts with a slash too, so it must be
    // skipped, or the row "none" would yield a file.
    std::vector<std::string> argv{"/usr/bin/zelbrin"};
    for (const QString& a : args) argv.push_back(a.toStdString());
    QCOMPARE(QString::fromStdString(ParseArguments(argv).FileName), file);
  }

  void Options_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("karaoke");
    QTest::newRow("-f mid") << QStringList{"-f", "/x.mid"} << false << "/x.mid" << false;
    QTest::newRow("-f txt ignored") << QStringList{"-f", "/x.txt"} << false << "" << false;
    QTest::newRow("-f midi") << QStringList{"-f", "/x.midi"} << false << "/x.midi" << false;
    // This row and the next mark the limit: a name needs at least one character before ".mid".
    QTest::newRow("-f five characters") << QStringList{"-f", "a.mid"} << false << "a.mid" << false;
    QTest::newRow("-f four characters") << QStringList{"-f", ".mid"} << false << "" << false;
    QTest::newRow("-f followed by an option") << QStringList{"-f", "-x.mid"} << false << "" << false;
    QTest::newRow("-f at the end") << QStringList{"-f"} << false << "" << false;
    QTest::newRow("--file=") << QStringList{"--file=/x.KAR"} << false << "/x.KAR" << false;
    // Only the form with "=" carries a value, and the path behind it is not picked up as a loose
    // argument either.
    QTest::newRow("--file without value") << QStringList{"--file", "/x.mid"} << false << "" << false;
    QTest::newRow("last occurrence counts")
        << QStringList{"-f", "/a.mid", "--file=/b.rmi"} << false << "/b.rmi" << false;
    QTest::newRow("-h") << QStringList{"-h"} << true << "" << false;
    QTest::newRow("-? behind a file") << QStringList{"a.mid", "-?"} << true << "" << false;
    QTest::newRow("--help") << QStringList{"--help"} << true << "" << false;
    QTest::newRow("--karaoke-screen")
        << QStringList{"--karaoke-screen", "/x.kar"} << false << "/x.kar" << true;
    QTest::newRow("--karaoke-screen without a MIDI file")
        << QStringList{"--karaoke-screen", "/x.txt"} << false << "" << false;
    // The later file option replaces the earlier one together with its screen request; in the
    // opposite order, in the next row, the request stands.
    QTest::newRow("--karaoke-screen, then -f")
        << QStringList{"--karaoke-screen", "/a.kar", "-f", "/b.mid"} << false << "/b.mid" << false;
    QTest::newRow("-f, then --karaoke-screen")
        << QStringList{"-f", "/a.mid", "--karaoke-screen", "/b.kar"} << false << "/b.kar" << true;
    QTest::newRow("case matters") << QStringList{"-H"} << false << "" << false;
  }
  void Options() {
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    QFETCH(QString, file);
    QFETCH(bool, karaoke);
    std::vector<std::string> argv{"/usr/bin/zelbrin"};
    for (const QString& a : args) argv.push_back(a.toStdString());
    const TCommLineOptions o = ParseOptions(argv);
    QCOMPARE(o.Help, help);
    QCOMPARE(QString::fromStdString(o.Args.FileName), file);
    QCOMPARE(o.KaraokeScreen, karaoke);
  }

  void Seek() {
    QCOMPARE(SeekTime(200, 400, 100000), 50000u);            // the middle of a 400-pixel bar
    QCOMPARE(SeekTime(1, 4, 2), 0u);                         // 0.5 rounds to even
    QCOMPARE(SeekTime(3, 4, 2), 2u);                         // 1.5 rounds to even
    QCOMPARE(SeekTime(2, 3, 1), 1u);                         // 0.67 rounds up
    // 400 * 4000000000 is 1.6e12, far beyond 32 bits, so the product must be formed in 64 bits
    // before the division.
    QCOMPARE(SeekTime(400, 400, 4000000000u), 4000000000u);  // 64-bit product
    // Positions outside the bar are clamped: left of it gives 0, and 900 on a bar of 400 gives the
    // full 1000.
    QCOMPARE(SeekTime(-5, 400, 1000), 0u);
    QCOMPARE(SeekTime(900, 400, 1000), 1000u);
    // A bar without width gives 0 instead of a division by zero.
    QCOMPARE(SeekTime(10, 0, 1000), 0u);
  }

  void StartPort() {
    const std::vector<std::string> names{"Keyboard", "Zelbrin GM Synth", "Midi Through"};
    const std::vector<bool> allOpen{true, true, true};
    QCOMPARE(ChooseStartPort(names, allOpen, ""), 0);
    // The user's last choice wins, so a keyboard without sound does not come back every start.
    QCOMPARE(ChooseStartPort(names, allOpen, "Zelbrin GM Synth"), 1);
    // A remembered port that is missing, or present but not open as in the next line, counts as no
    // memory, and the normal choice applies.
    QCOMPARE(ChooseStartPort(names, allOpen, "Gone"), 0);
    QCOMPARE(ChooseStartPort(names, {true, false, true}, "Zelbrin GM Synth"), 0);
    QCOMPARE(ChooseStartPort(names, {false, false, true}, ""), 2);
    QCOMPARE(ChooseStartPort({}, {}, ""), -1);
    QCOMPARE(ChooseStartPort({"M-16DX"}, {true}, ""), 0);  // one port: whatever its name
    // With two open ports and names that do not settle it, none is chosen; compare the single port
    // above, which is taken under the same name.
    QCOMPARE(ChooseStartPort({"M-16DX", "Microsoft GS Wavetable Synth"}, {true, true}, ""), -1);
    // Being the only port is not enough, it must be open as well.
    QCOMPARE(ChooseStartPort({"A"}, {false}, ""), -1);
  }

  // Client numbers follow the order devices were plugged in; the remembered port is found by its
  // client and port name, and the number only tells identical devices apart.
  void RememberedPortByName() {
    const std::vector<std::string> names{"24:Keys:Keys MIDI 1", "28:Keys:Keys MIDI 1",
                                         "14:Midi Through:Port-0", "Zelbrin GM Synth"};
    const std::vector<bool> allOpen(names.size(), true);
    // Number 20 is gone and both keyboards match by name, so the first one wins.
    QCOMPARE(FindRememberedPort(names, allOpen, "20:Keys:Keys MIDI 1"), 0);
    QCOMPARE(FindRememberedPort(names, allOpen, "28:Keys:Keys MIDI 1"), 1);  // the same one again
    // The exact match is closed, so its twin with number 28 is taken.
    QCOMPARE(FindRememberedPort(names, {false, true, true, true}, "24:Keys:Keys MIDI 1"), 1);
    QCOMPARE(FindRememberedPort(names, allOpen, "15:Midi Through:Port-0"), 2);
    QCOMPARE(FindRememberedPort(names, allOpen, "Zelbrin GM Synth"), 3);
    // Client and port name must both match: another port of the same client is refused, and so is
    // the client name alone in the next line.
    QCOMPARE(FindRememberedPort(names, allOpen, "24:Keys:Keys MIDI 2"), -1);
    QCOMPARE(FindRememberedPort(names, allOpen, "Keys"), -1);
    QCOMPARE(FindRememberedPort(names, allOpen, ""), -1);
    // ChooseStartPort finds a remembered port by the same rule, so a changed client number does
    // not lose it.
    QCOMPARE(ChooseStartPort(names, allOpen, "20:Midi Through:Port-0"), 2);
    // A longer client number leaves less of a 31-byte name.
    QCOMPARE(
        FindRememberedPort({"128:FLUID Synth (77):Synth inpu"}, {true}, "20:FLUID Synth (77):Synth input"),
        0);
    // Only a cut at the end is forgiven: "Synth inpu" is the start of "Synth input", but not of
    // "Other".
    QCOMPARE(FindRememberedPort({"128:FLUID Synth (77):Synth inpu"}, {true}, "20:FLUID Synth (77):Other"),
             -1);
  }
};

QTEST_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
