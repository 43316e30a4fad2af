/*
 * Lets the user pick and order soundfonts, set effects, buffer and song reset, and hands the
 * result to the running synth. The widgets hold what is being edited, while choices holds what was
 * last applied. Shown gathers the widgets into a new set, and Apply compares that with choices,
 * switches the synth where needed and only then stores it and emits the signals. The list shows
 * the top font first but a stack is stored bottom first, so FillFonts and CheckedStack each
 * reverse the order. Without a synth the same path runs and merely records the choices.
 */
#include "app/SoundFontDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/BuiltInSynth.h"
#include "platform/SoundFonts.h"

namespace zelbrin {

namespace {

// Holds the path as its original bytes, so that reading an item back does not depend on converting
// the displayed text.
constexpr int kPathRole = Qt::UserRole;
// The buffers offered, in frames: 2.9 to 93 ms at 44.1 kHz. FluidSynth takes no fewer than two
// periods of 64; the larger sizes up to 186 ms are left to underruns.
constexpr int kBufferChoices[] = {128, 256, 320, 512, 1024, 2048, 4096};
// FillBuffers gives the default size the item data 0 and later looks for 0, so the default has to
// be among the choices.
static_assert(std::find(std::begin(kBufferChoices), std::end(kBufferChoices),
                        BuiltInSynthOptions::kDefaultBufferFrames) != std::end(kBufferChoices));

// File names travel as bytes in the choices and the synth, and as QString in the widgets. This and
// Bytes convert with the file name encoding.
QString Path(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}
std::string Bytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

TSoundFontDialog::TSoundFontDialog(BuiltInSynthSystem* synth, SoundFontChoices choices, QWidget* parent)
    : QDialog(parent), synth(synth), choices(std::move(choices)) {
  setWindowTitle(tr("Soundfonts und Klang"));
  auto* layout = new QVBoxLayout(this);

  auto* fontBox = new QGroupBox(tr("Soundfonts"), this);
  auto* fontLayout = new QVBoxLayout(fontBox);
  playing = new QLabel(fontBox);
  playing->setWordWrap(true);
  fontLayout->addWidget(playing);
  fontLayout->addWidget(new QLabel(tr("Angehakte Soundfonts spielen, der obere vor den unteren "
                                      "(ein Schlagzeug-Soundfont über einem GM-Soundfont):"),
                                   fontBox));
  fonts = new QListWidget(fontBox);
  fonts->setMinimumSize(460, 140);
  fontLayout->addWidget(fonts);
  auto* fontButtons = new QHBoxLayout;
  auto* add = new QPushButton(tr("Hinzufügen…"), fontBox);
  auto* up = new QPushButton(tr("Nach oben"), fontBox);
  auto* down = new QPushButton(tr("Nach unten"), fontBox);
  fontButtons->addWidget(add);
  fontButtons->addStretch(1);
  fontButtons->addWidget(up);
  fontButtons->addWidget(down);
  fontLayout->addLayout(fontButtons);
  error = new QLabel(fontBox);
  error->setObjectName(QStringLiteral("soundFontError"));
  error->setWordWrap(true);
  error->setStyleSheet(QStringLiteral("color: #b00000"));
  // Appears when Apply fails and goes away with the next Apply that succeeds.
  error->hide();
  fontLayout->addWidget(error);
  layout->addWidget(fontBox);

  auto* soundBox = new QGroupBox(tr("Klang"), this);
  auto* soundLayout = new QFormLayout(soundBox);
  reverb = new QCheckBox(tr("Hall"), soundBox);
  reverbLevel = new QDoubleSpinBox(soundBox);
  reverbLevel->setRange(0, 1);
  reverbLevel->setSingleStep(0.05);
  chorus = new QCheckBox(tr("Chorus"), soundBox);
  chorusLevel = new QDoubleSpinBox(soundBox);
  chorusLevel->setRange(0, 10);
  chorusLevel->setSingleStep(0.5);
  polyphony = new QSpinBox(soundBox);
  polyphony->setRange(1, 65535);
  soundLayout->addRow(reverb, reverbLevel);
  soundLayout->addRow(chorus, chorusLevel);
  soundLayout->addRow(tr("Stimmen höchstens:"), polyphony);
  buffer = new QComboBox(soundBox);
  buffer->setObjectName(QStringLiteral("bufferChoice"));
  buffer->setToolTip(
      tr("Wie lange eine gespielte Taste bis zum Lautsprecher braucht. Ein größerer Puffer "
         "hilft gegen Aussetzer, eine kleinere Zahl spielt direkter."));
  soundLayout->addRow(tr("Latenz:"), buffer);
  layout->addWidget(soundBox);

  auto* resetBox = new QGroupBox(tr("Reset vor dem Lied"), this);
  auto* resetLayout = new QFormLayout(resetBox);
  reset = new QComboBox(resetBox);
  // The item data carries the ResetKind, which Shown casts back, so the rows can be reordered
  // without changing what is stored.
  reset->addItem(tr("keiner"), static_cast<int>(ResetKind::None));
  reset->addItem(QStringLiteral("GM"), static_cast<int>(ResetKind::Gm));
  reset->addItem(QStringLiteral("GM2"), static_cast<int>(ResetKind::Gm2));
  reset->addItem(QStringLiteral("GS"), static_cast<int>(ResetKind::Gs));
  reset->addItem(QStringLiteral("XG"), static_cast<int>(ResetKind::Xg));
  reset->addItem(tr("aus der Datei"), static_cast<int>(ResetKind::FromFile));
  resetDelay = new QSpinBox(resetBox);
  resetDelay->setRange(0, 2000);
  resetDelay->setSingleStep(50);
  resetDelay->setSuffix(QStringLiteral(" ms"));
  resetLayout->addRow(tr("Reset:"), reset);
  resetLayout->addRow(tr("Pause danach:"), resetDelay);
  layout->addWidget(resetBox);

  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);

  // The parameter of the same name has been moved from by now, so the member must be read, hence
  // this->.
  const SoundFontChoices& c = this->choices;
  reverb->setChecked(c.reverb);
  // A negative level, or a polyphony of 0, means never chosen. The box then shows the synth's own
  // value, and the flags below remember that it is not the user's.
  reverbLevel->setValue(c.reverbLevel >= 0 ? c.reverbLevel : BuiltInSynthOptions::kOwnReverbLevel);
  chorus->setChecked(c.chorus);
  chorusLevel->setValue(c.chorusLevel >= 0 ? c.chorusLevel : BuiltInSynthOptions::kOwnChorusLevel);
  polyphony->setValue(c.polyphony > 0 ? c.polyphony : BuiltInSynthOptions::kOwnPolyphony);
  FillBuffers(c.bufferFrames);
  // findData gives -1 for a value not in the list; the first row, no reset, is selected then.
  reset->setCurrentIndex(std::max(0, reset->findData(static_cast<int>(c.reset))));
  resetDelay->setValue(c.resetDelayMs);
  reverbLevelSet = c.reverbLevel >= 0;
  chorusLevelSet = c.chorusLevel >= 0;
  polyphonySet = c.polyphony > 0;
  // What plays is what is checked; without a synth, what was chosen.
  std::vector<std::string> stack = synth != nullptr ? synth->SoundFontFiles() : std::vector<std::string>{};
  // Also reached when the synth is there but has no font loaded.
  if (stack.empty()) stack = c.stack;
  FillFonts(stack);
  ShowPlaying();

  // Connected after the boxes were filled, because valueChanged also fires for setValue and would
  // mark untouched values as chosen. Once set, a flag stays set, even if the user returns to the
  // first value.
  connect(reverbLevel, &QDoubleSpinBox::valueChanged, this, [this] { reverbLevelSet = true; });
  connect(chorusLevel, &QDoubleSpinBox::valueChanged, this, [this] { chorusLevelSet = true; });
  connect(polyphony, &QSpinBox::valueChanged, this, [this] { polyphonySet = true; });
  connect(add, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, tr("Soundfont hinzufügen"), QString(),
                                                      tr("Soundfonts (*.sf2 *.sf3 *.SF2 *.SF3)"));
    if (!path.isEmpty()) AddFont(path);
  });
  connect(up, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // OK closes the dialog only after a successful Apply; after a failure it stays open with the
    // reason shown.
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The stack on top in its own order, then every other font found or added, unchecked.
void TSoundFontDialog::FillFonts(const std::vector<std::string>& stack) {
  // Rebuilding drops the current row and the placing of unchecked fonts; only the order within the
  // given stack survives.
  fonts->clear();
  std::vector<std::string> listed;
  auto list = [&](const std::string& font, bool checked) {
    // The first mention wins. The stack is listed first, so a font that is also found or added
    // keeps its check mark and is not shown twice.
    if (font.empty() || std::find(listed.begin(), listed.end(), font) != listed.end()) return;
    listed.push_back(font);
    auto* item = new QListWidgetItem(Path(font), fonts);
    item->setData(kPathRole, QByteArray::fromStdString(font));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  };
  // The last font of the stack has priority and becomes the top row.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) list(*it, true);
  for (const std::string& font : SoundFontCandidates(std::string())) list(font, false);
  for (const std::string& font : choices.added) list(font, false);
}

// The choices in ms at the synth's rate; the default is kept as 0 so that a later default holds
// for those who never chose, and a remembered size outside the list is offered as well.
void TSoundFontDialog::FillBuffers(int chosen) {
  // Only adds items and never clears the box, so it is meant to run once, from the constructor.
  const double rate = synth != nullptr ? synth->SampleRate() : BuiltInSynthOptions{}.sampleRate;
  // At 44.1 kHz, 512 frames give 512 * 1000 / 44100, shown as 11.6 with the locale's decimal sign.
  auto ms = [&](int frames) { return QLocale().toString(frames * 1000.0 / rate, 'f', 1); };
  std::vector<int> sizes(std::begin(kBufferChoices), std::end(kBufferChoices));
  // A remembered 640, for example, is sorted in between 512 and 1024.
  if (chosen > 0 && std::find(sizes.begin(), sizes.end(), chosen) == sizes.end()) {
    sizes.push_back(chosen);
    std::sort(sizes.begin(), sizes.end());
  }
  for (const int frames : sizes) {
    if (frames == BuiltInSynthOptions::kDefaultBufferFrames)
      buffer->addItem(tr("%1 ms (Standard)").arg(ms(frames)), 0);
    else
      buffer->addItem(tr("%1 ms").arg(ms(frames)), frames);
  }
  // A choice of 0 and one that names the default size outright both select the standard item.
  buffer->setCurrentIndex(
      std::max(0, buffer->findData(chosen == BuiltInSynthOptions::kDefaultBufferFrames ? 0 : chosen)));
}

std::vector<std::string> TSoundFontDialog::CheckedStack() const {
  std::vector<std::string> stack;
  // Shown top first; the stack is kept bottom first.
  for (int row = fonts->count() - 1; row >= 0; --row) {
    const QListWidgetItem* item = fonts->item(row);
    // With a drum font shown above a GM font, both checked, the result is GM first, then drums.
    if (item->checkState() == Qt::Checked) stack.push_back(item->data(kPathRole).toByteArray().toStdString());
  }
  return stack;
}

SoundFontChoices TSoundFontDialog::Shown() const {
  // Starting from a copy carries over what no widget edits, such as the list of added fonts.
  SoundFontChoices shown = choices;
  shown.stack = CheckedStack();
  shown.reverb = reverb->isChecked();
  // An untouched level goes back to -1, and an untouched polyphony to 0, so the value displayed
  // for it is not stored as a choice.
  shown.reverbLevel = reverbLevelSet ? reverbLevel->value() : -1;
  shown.chorus = chorus->isChecked();
  shown.chorusLevel = chorusLevelSet ? chorusLevel->value() : -1;
  shown.polyphony = polyphonySet ? polyphony->value() : 0;
  shown.bufferFrames = buffer->currentData().toInt();
  shown.reset = static_cast<ResetKind>(reset->currentData().toInt());
  shown.resetDelayMs = resetDelay->value();
  return shown;
}

void TSoundFontDialog::ShowPlaying() {
  if (synth == nullptr) {
    playing->setText(tr("Der eingebaute Synthesizer spielt nicht; die Wahl gilt ab dem nächsten Start."));
    return;
  }
  // Asks the synth instead of the choices, so the text is right after a failed switch too.
  const std::string font = synth->SoundFont();
  playing->setText(font.empty() ? tr("Es spielt kein Soundfont.") : tr("Es spielt: %1").arg(Path(font)));
}

void TSoundFontDialog::AddFont(const QString& path) {
  // Made absolute first, because duplicates are found by comparing the path's bytes.
  const std::string font = Bytes(QFileInfo(path).absoluteFilePath());
  // The font joins the added list at once, not at Apply, since FillFonts reads that list to keep
  // it on offer when it is unchecked.
  if (std::find(choices.added.begin(), choices.added.end(), font) == choices.added.end())
    choices.added.push_back(font);
  std::vector<std::string> stack = CheckedStack();
  // A font that is already checked moves to the top: adding GM to the stack GM, Piano gives Piano,
  // GM.
  stack.erase(std::remove(stack.begin(), stack.end(), font), stack.end());
  // A font added goes on top: most often a drum or piano font over the GM one.
  stack.push_back(font);
  FillFonts(stack);
}

void TSoundFontDialog::MoveCurrent(int by) {
  const int row = fonts->currentRow();
  const int to = row + by;
  // currentRow is -1 when nothing is selected. The first row cannot go up nor the last one down.
  if (row < 0 || to < 0 || to >= fonts->count()) return;
  // takeItem hands the item over to this function and insertItem gives it back to the list, so
  // nothing may return in between.
  QListWidgetItem* item = fonts->takeItem(row);
  fonts->insertItem(to, item);
  // The selection follows the font, so repeated clicks keep moving the same one.
  fonts->setCurrentRow(to);
}

bool TSoundFontDialog::Apply() {
  const SoundFontChoices shown = Shown();
  // Kept for putting the old effects back if the fonts fail to load.
  const SoundFontChoices before = choices;
  if (synth != nullptr) {
    const std::vector<std::string> playingNow = synth->SoundFontFiles();
    // Nothing checked: the fonts that play stay (the search decides at the next start).
    const std::vector<std::string> wanted = shown.stack.empty() ? playingNow : shown.stack;
    // Changed effects go through the font switch as well, even when the fonts stay the same.
    // Buffer and reset are left out because neither needs one.
    const bool soundChanged = shown.reverb != before.reverb || shown.reverbLevel != before.reverbLevel ||
                              shown.chorus != before.chorus || shown.chorusLevel != before.chorusLevel ||
                              shown.polyphony != before.polyphony;
    // The comparison includes the order: the same two fonts swapged count as a change. With no
    // font wanted there is nothing to switch to, but the choices are still stored below.
    if (!wanted.empty() && (wanted != playingNow || soundChanged)) {
      BuiltInSynthOptions options;
      shown.ApplyTo(options);
      // Set before the switch, so that the synth already holds the new effects when it loads the
      // fonts.
      synth->SetSoundOptions(options);
      // A large font takes seconds to load, while the old one goes on playing.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const std::string why = synth->SwitchSoundFonts(wanted);
      QApplication::restoreOverrideCursor();
      if (!why.empty()) {
        // Undoes the attempt: the old effects return and the list again checks what plays. Since
        // choices and the buffer have not been touched yet, nothing else needs restoring; the
        // effect widgets keep what the user entered.
        BuiltInSynthOptions old;
        before.ApplyTo(old);
        synth->SetSoundOptions(old);
        error->setText(
            tr("Die Soundfonts konnten nicht geladen werden: %1. Es spielt weiter, was vorher spielte.")
                .arg(QString::fromStdString(why)));
        error->show();
        FillFonts(playingNow);
        ShowPlaying();
        return false;
      }
      // Emitted before choices is updated, so a directly connected receiver that calls Choices()
      // still sees the previous set.
      emit SoundSwitched();
    }
    // Independent of the font switch: a new buffer size alone neither reloads fonts nor emits
    // SoundSwitched. A 0 stands for the default size.
    if (shown.bufferFrames != before.bufferFrames) synth->SetBufferFrames(shown.bufferFrames);
  }
  error->hide();
  // From here on the shown set is the one later edits are compared with. The signal below follows
  // every successful Apply, even one that changed nothing.
  choices = shown;
  ShowPlaying();
  emit ChoicesApplied(choices);
  return true;
}

}  // namespace zelbrin
