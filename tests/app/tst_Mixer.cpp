// The mixer panel: a strip per part shows the remembered mix, a touched control sets only its
// own field, and "Song" gives only its own channel back.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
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
    expected.channels[0].program = 24;
    QCOMPARE(changed.last().at(0).value<MixerSettings>(), expected);

    Control<QPushButton>(panel, 1, "Die Einstellungen des Songs")->click();
    expected.channels[9] = {};
    QCOMPARE(panel.Mixer(), expected);
    QCOMPARE(drumVolume->value(), 100);  // back to rest
    QCOMPARE(drumKit->currentIndex(), 0);

    // A new song rebuilds the strips; the old ones send nothing more.
    panel.SetParts({{3, "Bass"}}, {});
    QCOMPARE(panel.findChildren<QSlider*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
  }
};

QTEST_MAIN(TestMixer)
#include "tst_Mixer.moc"
