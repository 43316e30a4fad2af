#include "app/MixerPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "song/MidiNames.h"

namespace zelbrin {
namespace {

// Where an untouched slider rests: the GM defaults a reset gives a channel.
constexpr int kDefaultVolume = 100;
constexpr int kCentre = 64;
constexpr int kDefaultReverb = 40;
// Narrow enough that sixteen strips fit a wide screen.
constexpr int kStripWidth = 96;

QSlider* MakeSlider(Qt::Orientation orientation, const QString& tip, QWidget* parent) {
  auto* slider = new QSlider(orientation, parent);
  slider->setRange(0, 127);
  slider->setToolTip(tip);
  return slider;
}

void Show(QSlider* slider, int16_t value, int untouched) {
  const QSignalBlocker blocker(slider);
  slider->setValue(value >= 0 ? value : untouched);
}

}  // namespace

MixerPanel::MixerPanel(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Kanäle"));
  new QGridLayout(this);
}

void MixerPanel::SetParts(const std::vector<MixerPart>& parts, const MixerSettings& mixer) {
  mixer_ = mixer;
  strips_.clear();
  auto* grid = static_cast<QGridLayout*>(layout());
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QString rows[] = {QString(),
                          QStringLiteral("Instrument"),
                          QStringLiteral("Pan"),
                          QStringLiteral("Hall"),
                          QStringLiteral("Chorus"),
                          QStringLiteral("Lautstärke")};
  for (int row = 1; row < static_cast<int>(std::size(rows)) && !parts.empty(); ++row)
    grid->addWidget(new QLabel(rows[row], this), row, 0);
  int column = 1;
  for (const MixerPart& part : parts) {
    Strip strip;
    strip.channel = part.channel;
    auto* name =
        new QLabel(QString::number(part.channel + 1) + "\n" + QString::fromStdString(part.name), this);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignHCenter);
    strip.program = new QComboBox(this);
    strip.program->setToolTip(QStringLiteral("Instrument (hält gegen die Programmwechsel des Songs)"));
    strip.program->addItem(QStringLiteral("(Song)"), -1);
    for (int p = 0; p < 128; ++p) {
      const std::string label =
          part.channel == 9 ? DrumKitName(static_cast<uint8_t>(p)) : GMProgramName(static_cast<uint8_t>(p));
      strip.program->addItem(QString::number(p + 1) + " " + QString::fromStdString(label), p);
    }
    strip.pan = MakeSlider(Qt::Horizontal, QStringLiteral("Panorama"), this);
    strip.reverb = MakeSlider(Qt::Horizontal, QStringLiteral("Hall"), this);
    strip.chorus = MakeSlider(Qt::Horizontal, QStringLiteral("Chorus"), this);
    strip.volume = MakeSlider(Qt::Vertical, QStringLiteral("Lautstärke"), this);
    auto* song = new QPushButton(QStringLiteral("Song"), this);
    song->setToolTip(QStringLiteral("Die Einstellungen des Songs"));
    // Every strip holds the same controls: screen readers tell them apart by the channel.
    const QString channel = tr("Kanal %1").arg(part.channel + 1);
    const std::pair<QWidget*, QString> named[] = {
        {strip.program, tr("Instrument")}, {strip.pan, tr("Panorama")},
        {strip.reverb, tr("Hall")},        {strip.chorus, tr("Chorus")},
        {strip.volume, tr("Lautstärke")},  {song, tr("Einstellungen des Songs")}};
    for (const auto& [w, what] : named) w->setAccessibleName(what + QStringLiteral(", ") + channel);

    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(strip.program),
                       static_cast<QWidget*>(strip.pan), static_cast<QWidget*>(strip.reverb),
                       static_cast<QWidget*>(strip.chorus), static_cast<QWidget*>(song)})
      w->setFixedWidth(kStripWidth);
    grid->addWidget(name, 0, column);
    grid->addWidget(strip.program, 1, column);
    grid->addWidget(strip.pan, 2, column);
    grid->addWidget(strip.reverb, 3, column);
    grid->addWidget(strip.chorus, 4, column);
    grid->addWidget(strip.volume, 5, column, Qt::AlignHCenter);
    grid->addWidget(song, 6, column);
    ++column;

    const uint8_t c = part.channel;
    connect(strip.volume, &QSlider::valueChanged, this,
            [=, this](int v) { Changed(c, &ChannelMix::volume, v); });
    connect(strip.pan, &QSlider::valueChanged, this, [=, this](int v) { Changed(c, &ChannelMix::pan, v); });
    connect(strip.reverb, &QSlider::valueChanged, this,
            [=, this](int v) { Changed(c, &ChannelMix::reverb, v); });
    connect(strip.chorus, &QSlider::valueChanged, this,
            [=, this](int v) { Changed(c, &ChannelMix::chorus, v); });
    connect(strip.program, &QComboBox::currentIndexChanged, this, [=, this](int index) {
      Changed(c, &ChannelMix::program, strip.program->itemData(index).toInt());
    });
    connect(song, &QPushButton::clicked, this, [=, this] {
      mixer_.channels[c] = ChannelMix{};
      for (const Strip& s : strips_)
        if (s.channel == c) ShowStrip(s);
      emit MixerChanged(mixer_);
    });
    strips_.push_back(strip);
    ShowStrip(strip);
  }
}

void MixerPanel::ShowStrip(const Strip& strip) {
  const ChannelMix& mix = mixer_.channels[strip.channel];
  Show(strip.volume, mix.volume, kDefaultVolume);
  Show(strip.pan, mix.pan, kCentre);
  Show(strip.reverb, mix.reverb, kDefaultReverb);
  Show(strip.chorus, mix.chorus, 0);
  const QSignalBlocker blocker(strip.program);
  strip.program->setCurrentIndex(mix.program >= 0 && mix.program <= 127 ? mix.program + 1 : 0);
}

void MixerPanel::Changed(uint8_t channel, int16_t ChannelMix::*field, int value) {
  mixer_.channels[channel].*field = static_cast<int16_t>(value);
  emit MixerChanged(mixer_);
}

}  // namespace zelbrin
