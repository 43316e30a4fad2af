/*
 * Builds one strip of controls per part in a grid and keeps the mix they show in mixer_, the state
 * that the handlers and the display share. SetParts stores the given mix, throws the old widgets
 * away and builds new ones, so it has to run before there is anything to show. A user's change
 * goes from a widget's signal through a handler into mixer_, then out as a whole by MixerChanged.
 * ShowStrip goes the other way, from mixer_ to the widgets with their signals blocked, so showing
 * a value never counts as a change. A negative number in the mix means that the value is not set
 * here.
 */
#include "app/MixerPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "song/MidiNames.h"

namespace zelbrin {
namespace {

// Where an untouched slider rests: the GM defaults a reset gives a channel.
constexpr int kDefaultVolume = 100;
constexpr int kCentre = 64;
constexpr int kDefaultReverb = 40;
// Narrow enough that sixteen strips fit a wide screen.
constexpr int kStripWidth = 96;

// Sliders made here stay within 0 to 127, so the handlers can narrow their values to int16_t
// without loss.
QSlider* MakeSlider(Qt::Orientation orientation, const QString& tip, QWidget* parent) {
  auto* slider = new QSlider(orientation, parent);
  slider->setRange(0, 127);
  slider->setToolTip(tip);
  return slider;
}

// Puts a mix value on a slider, or the resting position if the value is negative. Without the
// blocker, valueChanged would write that resting position into the mix: a volume of -1 shows as
// 100 but has to stay -1 in mixer_.
void Show(QSlider* slider, int16_t value, int untouched) {
  const QSignalBlocker blocker(slider);
  slider->setValue(value >= 0 ? value : untouched);
}

// An instrument in the list: its program, and its bank select MSB plus one (0: none sent).
int Choice(int16_t program, int16_t bankMsb) {
  // Packs both numbers into one item value, which ProgramChosen unpacks. Program 5 gives 5 with
  // bank -1, 133 with bank 0 and 389 with bank 2. With program in 0..127 and bankMsb at least -1
  // the result is never negative, which leaves -1 free for "(Song)".
  return program + 128 * (bankMsb + 1);
}

QToolButton* MakeSwitch(const QString& text, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(tip);
  button->setCheckable(true);
  return button;
}

}  // namespace

MixerPanel::MixerPanel(QWidget* parent) : QWidget(parent) {
  setWindowTitle(tr("Kanäle"));
  // The layout installs itself on the panel. SetParts casts layout() back to QGridLayout, so it
  // has to remain a grid.
  new QGridLayout(this);
}

void MixerPanel::SetParts(const std::vector<MixerPart>& parts, const MixerSettings& mixer,
                          const std::vector<PortPreset>& presets) {
  mixer_ = mixer;
  // The strips hold plain pointers to widgets that are deleted below, so they are dropped here
  // together with master_.
  strips_.clear();
  master_ = nullptr;
  auto* grid = static_cast<QGridLayout*>(layout());
  // takeAt hands the item over to the caller and the rest move up, hence index 0 each time. For a
  // nested layout widget() is null, and deleting the item deletes that layout.
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // What sits in a strip's inner rows belongs to the panel, not to the row's layout.
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  const QString rows[] = {QString(),
                          tr("Instrument"),
                          tr("Pan"),
                          tr("Hall"),
                          tr("Chorus"),
                          tr("Lautstärke")};
  // Row 0 holds the channel names and gets no caption. With no parts the captions are left out
  // too, so the panel ends up empty.
  for (int row = 1; row < static_cast<int>(std::size(rows)) && !parts.empty(); ++row)
    grid->addWidget(new QLabel(rows[row], this), row, 0);
  int column = 1;
  if (!parts.empty()) {
    // First, so that it stays in sight however far sixteen strips are scrolled.
    auto* masterName = new QLabel(tr("Gesamt"), this);
    masterName->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(masterName, 0, column);
    master_ = MakeSlider(Qt::Vertical, tr("Gesamtlautstärke"), this);
    master_->setAccessibleName(master_->toolTip());
    // Set before the connect below, so that the starting value does not emit MixerChanged.
    master_->setValue(mixer_.Master());
    grid->addWidget(master_, 5, column++, Qt::AlignHCenter);
    connect(master_, &QSlider::valueChanged, this, [this](int v) {
      // The full position is stored as -1, not as its number; other positions are stored as they
      // are.
      mixer_.master = static_cast<int16_t>(v == kFullMasterVolume ? -1 : v);
      emit MixerChanged(mixer_);
    });
  }
  for (const MixerPart& part : parts) {
    Strip strip;
    strip.channel = part.channel;
    auto* name =
        new QLabel(QString::number(part.channel + 1) + "\n" + QString::fromStdString(part.name), this);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignHCenter);
    strip.program = new QComboBox(this);
    strip.program->setToolTip(tr("Instrument (hält gegen die Programmwechsel des Songs)"));
    // This entry has to stay at index 0: ShowStrip selects it by that index when no program is
    // set.
    strip.program->addItem(tr("(Song)"), -1);
    // A drum channel takes its kit by program alone; a melodic one gets bank 0 with a GM sound,
    // so that a bank the song chose does not stay under it.
    const bool drums = part.channel == 9;
    for (int p = 0; p < 128; ++p) {
      const std::string label =
          part.channel == 9 ? DrumKitName(static_cast<uint8_t>(p)) : GMProgramName(static_cast<uint8_t>(p));
      strip.program->addItem(QString::number(p + 1) + " " + QString::fromStdString(label),
                             Choice(static_cast<int16_t>(p), drums ? -1 : 0));
    }
    for (const PortPreset& preset : presets) {
      // Bank 0 is already covered by the 128 entries above, and a bank select MSB ends at 127.
      if (drums || preset.bank < 1 || preset.bank > 127) continue;
      strip.program->addItem(QString::number(preset.bank) + "/" + QString::number(preset.program + 1) + " " +
                                 QString::fromStdString(preset.name),
                             Choice(static_cast<int16_t>(preset.program), static_cast<int16_t>(preset.bank)));
    }
    strip.lock =
        MakeSwitch(tr("Halten"), tr("Hält das Instrument gegen die Programmwechsel des Songs"), this);
    strip.mute = MakeSwitch(tr("M"), tr("Stumm"), this);
    strip.solo = MakeSwitch(tr("S"), tr("Solo"), this);
    strip.meter = new QProgressBar(this);
    strip.meter->setOrientation(Qt::Vertical);
    strip.meter->setRange(0, 127);
    strip.meter->setValue(0);
    strip.meter->setTextVisible(false);
    strip.meter->setFixedWidth(8);
    strip.meter->setToolTip(tr("Was der Kanal spielt"));
    strip.pan = MakeSlider(Qt::Horizontal, tr("Panorama"), this);
    strip.reverb = MakeSlider(Qt::Horizontal, tr("Hall"), this);
    strip.chorus = MakeSlider(Qt::Horizontal, tr("Chorus"), this);
    strip.volume = MakeSlider(Qt::Vertical, tr("Lautstärke"), this);
    auto* song = new QPushButton(tr("Song"), this);
    song->setToolTip(tr("Die Einstellungen des Songs"));
    // Every strip holds the same controls: screen readers tell them apart by the channel.
    const QString channel = tr("Kanal %1").arg(part.channel + 1);
    const std::pair<QWidget*, QString> named[] = {
        {strip.program, tr("Instrument")}, {strip.pan, tr("Panorama")},
        {strip.reverb, tr("Hall")},        {strip.chorus, tr("Chorus")},
        {strip.volume, tr("Lautstärke")},  {song, tr("Einstellungen des Songs")},
        {strip.lock, tr("Halten")},        {strip.mute, tr("Stumm")},
        {strip.solo, tr("Solo")},          {strip.meter, tr("Was der Kanal spielt")}};
    // Channel 9, for example, gives "Stumm, Kanal 10".
    for (const auto& [w, what] : named) w->setAccessibleName(what + QStringLiteral(", ") + channel);

    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(strip.program),
                       static_cast<QWidget*>(strip.pan), static_cast<QWidget*>(strip.reverb),
                       static_cast<QWidget*>(strip.chorus), static_cast<QWidget*>(song)})
      w->setFixedWidth(kStripWidth);
    // A grid row does not ask a wrapping label how tall it is at its width: a third line was cut.
    name->setMinimumHeight(name->heightForWidth(kStripWidth));
    grid->addWidget(name, 0, column);
    grid->addWidget(strip.program, 1, column);
    grid->addWidget(strip.pan, 2, column);
    grid->addWidget(strip.reverb, 3, column);
    grid->addWidget(strip.chorus, 4, column);
    auto* level = new QHBoxLayout;
    level->addWidget(strip.volume);
    level->addWidget(strip.meter);
    grid->addLayout(level, 5, column, Qt::AlignHCenter);
    auto* switches = new QHBoxLayout;
    switches->setSpacing(2);
    for (QToolButton* button : {strip.mute, strip.solo, strip.lock}) switches->addWidget(button);
    grid->addLayout(switches, 6, column, Qt::AlignHCenter);
    grid->addWidget(song, 7, column);
    ++column;

    // A copy, because the handlers below outlive the loop and the caller's parts.
    const uint8_t c = part.channel;
    connect(strip.volume, &QSlider::valueChanged, this,
            [=, this](int v) { Changed(c, &ChannelMix::volume, v); });
    connect(strip.pan, &QSlider::valueChanged, this, [=, this](int v) { Changed(c, &ChannelMix::pan, v); });
    connect(strip.reverb, &QSlider::valueChanged, this,
            [=, this](int v) { Changed(c, &ChannelMix::reverb, v); });
    connect(strip.chorus, &QSlider::valueChanged, this,
            [=, this](int v) { Changed(c, &ChannelMix::chorus, v); });
    // The lambda captures its own copy of strip, since the local one ends with this pass; the
    // combo box it points to belongs to the panel. Connecting after the list is filled keeps the
    // first addItem, which moves the index to 0, from counting as a choice.
    connect(strip.program, &QComboBox::currentIndexChanged, this,
            [=, this](int index) { ProgramChosen(c, strip.program->itemData(index).toInt()); });
    connect(strip.lock, &QToolButton::toggled, this,
            [=, this](bool on) { Switched(c, &ChannelMix::locked, on); });
    connect(strip.mute, &QToolButton::toggled, this,
            [=, this](bool on) { Switched(c, &ChannelMix::muted, on); });
    connect(strip.solo, &QToolButton::toggled, this,
            [=, this](bool on) { Switched(c, &ChannelMix::soloed, on); });
    connect(song, &QPushButton::clicked, this, [=, this] {
      // Only the sound goes back to the song; what is muted or soloed stays so.
      const ChannelMix old = mixer_.channels[c];
      mixer_.channels[c] = ChannelMix{.muted = old.muted, .soloed = old.soloed};
      // ShowStrip sends no signals, so resetting several controls results in the single
      // MixerChanged below.
      for (const Strip& s : strips_)
        if (s.channel == c) ShowStrip(s);
      emit MixerChanged(mixer_);
    });
    strips_.push_back(strip);
    ShowStrip(strip);
  }
}

void MixerPanel::ShowLevels(const std::array<int, 16>& levels) {
  // Levels are looked up by channel, not by the strip's place in the row, so a strip's channel has
  // to be below 16.
  for (const Strip& strip : strips_) strip.meter->setValue(levels[strip.channel]);
}

void MixerPanel::ShowStrip(const Strip& strip) {
  const ChannelMix& mix = mixer_.channels[strip.channel];
  Show(strip.volume, mix.volume, kDefaultVolume);
  Show(strip.pan, mix.pan, kCentre);
  Show(strip.reverb, mix.reverb, kDefaultReverb);
  Show(strip.chorus, mix.chorus, 0);
  // A program outside 0..127 counts as not chosen: the list then shows "(Song)" and the lock is
  // off and disabled.
  const bool chosen = mix.program >= 0 && mix.program <= 127;
  {
    const QSignalBlocker blocker(strip.program);
    // findData looks for the packed value, so both program and bank have to match; it returns -1
    // if no entry does.
    int index = chosen ? strip.program->findData(Choice(mix.program, mix.bankMsb)) : 0;
    if (index < 0) {
      // A bank remembered that the port's fonts do not list (another port, another font).
      strip.program->addItem(QString::number(mix.bankMsb) + "/" + QString::number(mix.program + 1),
                             Choice(mix.program, mix.bankMsb));
      // The new entry is the last one. Program 4 in bank 8 reads "8/5" and carries 1156; it stays
      // in the list until SetParts rebuilds the strip.
      index = strip.program->count() - 1;
    }
    strip.program->setCurrentIndex(index);
  }
  const struct {
    QToolButton* button;
    bool on;
  } switches[] = {{strip.lock, mix.locked && chosen}, {strip.mute, mix.muted}, {strip.solo, mix.soloed}};
  for (const auto& [button, on] : switches) {
    const QSignalBlocker blocker(button);
    button->setChecked(on);
  }
  // Without an instrument of its own there is nothing to hold.
  strip.lock->setEnabled(chosen);
}

// Serves the four sliders of a strip; the member pointer says which value to write. A slider moved
// away and back to its resting place stores that number, not -1, so the value stays set until the
// "Song" button clears it.
void MixerPanel::Changed(uint8_t channel, int16_t ChannelMix::*field, int value) {
  mixer_.channels[channel].*field = static_cast<int16_t>(value);
  emit MixerChanged(mixer_);
}

void MixerPanel::ProgramChosen(uint8_t channel, int choice) {
  ChannelMix& mix = mixer_.channels[channel];
  mix.program = static_cast<int16_t>(choice < 0 ? -1 : choice % 128);
  // Undoes Choice: 389 / 128 is 3, less one is bank 2, and 389 % 128 is program 5. A choice below
  // 128 gives bank -1.
  mix.bankMsb = static_cast<int16_t>(choice < 0 ? -1 : choice / 128 - 1);
  // List entries carry no LSB, so one left from an earlier instrument must not stay with the new
  // bank.
  mix.bankLsb = -1;
  // A chosen instrument holds: the song's next program change would undo it at once.
  mix.locked = choice >= 0;
  // The lock button has to follow the new choice. Its signal is blocked in ShowStrip, so Switched
  // does not run and MixerChanged goes out once.
  for (const Strip& s : strips_)
    if (s.channel == channel) ShowStrip(s);
  emit MixerChanged(mixer_);
}

// Serves lock, mute and solo. The button already shows its new state, so the strip is not redrawn,
// and other channels' flags stay as they are.
void MixerPanel::Switched(uint8_t channel, bool ChannelMix::*flag, bool on) {
  mixer_.channels[channel].*flag = on;
  emit MixerChanged(mixer_);
}

}  // namespace zelbrin
