// The mixer panel: a strip per part shows the remembered mix, a touched control sets only its
// own field, and "Song" gives only its own channel back.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "app/MixerPanel.h"

using namespace zelbrin;

class TestMixer : public QObject {
  Q_OBJECT

  // The control with tip in the strip'th column (strips are laid out left to right).
  template <typename T>
  static T* Control(MixerPanel& panel, int strip, const QString& tip) {
    std::vector<T*> found;
    for (T* w : panel.findChildren<T*>())
      if (tip.isEmpty() || w->toolTip() == tip) found.push_back(w);
    std::sort(found.begin(), found.end(), [](T* a, T* b) { return a->x() < b->x(); });
    return strip < static_cast<int>(found.size()) ? found[static_cast<size_t>(strip)] : nullptr;
  }

 private slots:
  void StripsShowTheMixAndChangeOnlyWhatIsTouched() {
    MixerPanel panel;
    MixerSettings remembered;
    remembered.channels[9] = {.volume = 20, .program = 16};
    remembered.channels[0] = {.pan = 10};
    panel.SetParts({{0, "Piano"}, {9, "Drums"}}, remembered);
    panel.resize(600, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QSlider* drumVolume = Control<QSlider>(panel, 1, "Lautstärke");
    QComboBox* drumKit = Control<QComboBox>(panel, 1, "");
    QVERIFY(drumVolume && drumKit);
    QCOMPARE(drumVolume->value(), 20);
    QCOMPARE(drumKit->currentData().toInt(), 16);
    QCOMPARE(Control<QSlider>(panel, 0, "Panorama")->value(), 10);

    QSignalSpy changed(&panel, &MixerPanel::MixerChanged);
    drumVolume->setValue(90);
    Control<QComboBox>(panel, 0, "")->setCurrentIndex(25);  // program 24
    QCOMPARE(changed.count(), 2);
    MixerSettings expected = remembered;
    expected.channels[9].volume = 90;
    // A GM sound chosen on a melodic channel brings bank 0 and holds against the song.
    expected.channels[0].program = 24;
    expected.channels[0].bankMsb = 0;
    expected.channels[0].locked = true;
    QCOMPARE(changed.last().at(0).value<MixerSettings>(), expected);

    Control<QPushButton>(panel, 1, "Die Einstellungen des Songs")->click();
    expected.channels[9] = {};
    QCOMPARE(panel.Mixer(), expected);
    QCOMPARE(drumVolume->value(), 100);  // back to rest
    QCOMPARE(drumKit->currentIndex(), 0);

    // A new song rebuilds the strips; the old ones send nothing more: four sliders of the
    // strip, the master volume.
    panel.SetParts({{3, "Bass"}}, {});
    QCOMPARE(panel.findChildren<QSlider*>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
  }

  // The switches of a strip: mute and solo change only their own flag and survive "Song"; the
  // lock holds only a chosen instrument; the master volume is full at the slider's top.
  void SwitchesLockAndMasterVolume() {
    MixerPanel panel;
    panel.SetParts({{0, "Piano"}, {1, "Bass"}}, {});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy changed(&panel, &MixerPanel::MixerChanged);
    QToolButton* lock =
        Control<QToolButton>(panel, 0, "Hält das Instrument gegen die Programmwechsel des Songs");
    QVERIFY(lock);
    QVERIFY(!lock->isEnabled());  // nothing chosen to hold

    Control<QToolButton>(panel, 1, "Stumm")->click();
    Control<QToolButton>(panel, 0, "Solo")->click();
    MixerSettings expected;
    expected.channels[1].muted = true;
    expected.channels[0].soloed = true;
    QCOMPARE(panel.Mixer(), expected);

    QComboBox* bass = Control<QComboBox>(panel, 1, "");
    bass->setCurrentIndex(bass->findData(33 + 128));  // GM 34, bank 0
    QToolButton* bassLock =
        Control<QToolButton>(panel, 1, "Hält das Instrument gegen die Programmwechsel des Songs");
    QVERIFY(bassLock->isEnabled() && bassLock->isChecked());
    bassLock->click();  // let the song's program changes through again
    expected.channels[1].program = 33;
    expected.channels[1].bankMsb = 0;
    QCOMPARE(panel.Mixer(), expected);

    Control<QPushButton>(panel, 1, "Die Einstellungen des Songs")->click();
    expected.channels[1] = {.muted = true};
    QCOMPARE(panel.Mixer(), expected);
    QVERIFY(Control<QToolButton>(panel, 1, "Stumm")->isChecked());
    QCOMPARE(bass->currentIndex(), 0);
    QVERIFY(!bassLock->isEnabled() && !bassLock->isChecked());

    QSlider* master = Control<QSlider>(panel, 0, "Gesamtlautstärke");
    QCOMPARE(master->value(), 127);
    master->setValue(80);
    QCOMPARE(panel.Mixer().master, int16_t{80});
    master->setValue(127);
    QCOMPARE(panel.Mixer().master, int16_t{-1});
    QCOMPARE(changed.count(), 7);

    // The meters show what each strip's channel plays.
    std::array<int, 16> levels{};
    levels[1] = 90;
    panel.ShowLevels(levels);
    const QList<QProgressBar*> meters = panel.findChildren<QProgressBar*>();
    QCOMPARE(meters.size(), 2);
    QCOMPARE(meters[0]->value() + meters[1]->value(), 90);
  }

  // A long part name wraps within its strip and is shown whole, also as the only strip of the
  // next song in a window of its own.
  void ALongNameIsShownWhole() {
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* panel = new MixerPanel;
    scroll.setWidget(panel);
    panel->SetParts({{0, "Melodie"}, {1, "Bass"}, {9, "Schlagzeug"}}, {});
    scroll.resize(510, 391);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    for (const std::vector<MixerPart>& parts : std::vector<std::vector<MixerPart>>{
             {{0, "MIDI File Format 0"}}, {{0, "MIDI File Format 0"}, {1, "Acoustic Grand Piano"}}}) {
      panel->SetParts(parts, {});
      QCoreApplication::processEvents();
      int named = 0;
      for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (!label->text().contains('\n')) continue;
        ++named;
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QString("%1: %2 < %3")
                                .arg(label->text())
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
      }
      QCOMPARE(named, static_cast<int>(parts.size()));
    }
  }

  // The port's other banks join the GM list on melodic channels; a bank remembered that the
  // port does not list still shows.
  void TheFontsBanksAreOffered() {
    MixerPanel panel;
    MixerSettings remembered;
    remembered.channels[1] = {.program = 2, .bankMsb = 5, .locked = true};
    panel.SetParts({{0, "Piano"}, {1, "Bass"}, {9, "Drums"}}, remembered,
                   {{0, 0, "Grand"}, {8, 4, "Detuned EP"}, {128, 0, "Standard"}});
    QComboBox* piano = Control<QComboBox>(panel, 0, "");
    QComboBox* bass = Control<QComboBox>(panel, 1, "");
    QComboBox* drums = Control<QComboBox>(panel, 2, "");
    QCOMPARE(piano->count(), 1 + 128 + 1);
    QCOMPARE(piano->itemText(129), QString("8/5 Detuned EP"));
    QCOMPARE(drums->count(), 1 + 128);  // kits go by program on the drum channel
    QCOMPARE(bass->currentText(), QString("5/3"));
    QSignalSpy changed(&panel, &MixerPanel::MixerChanged);
    piano->setCurrentIndex(129);
    QCOMPARE(changed.count(), 1);
    const ChannelMix chosen = panel.Mixer().channels[0];
    QCOMPARE(chosen.program, int16_t{4});
    QCOMPARE(chosen.bankMsb, int16_t{8});
    QVERIFY(chosen.locked);
    QCOMPARE(MixerMessages(panel.Mixer())[0], 0x0800B0u);
  }
};

QTEST_MAIN(TestMixer)
#include "tst_Mixer.moc"
