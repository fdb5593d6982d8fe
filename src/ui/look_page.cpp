/*
 * Builds the setup dialog's font and colour page: read-only previews of the receive, sent and
 * transmit panes, two colour swatches and a sample macro button, each next to labelled "Set"
 * buttons. Fill copies the stored looks into the page's fields and WriteLooks copies them back.
 * Each button's handler edits one field through AskFont or AskColour and then redraws every sample
 * through ShowSamples. A confirmed dialog raises changed_, which Fill clears. Widgets are found
 * again by the object names given while building, so the names in the row table, in ConnectButtons
 * and in the localisation keys must agree.
 */
#include "ui/look_page.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "ui/font_look.h"
#include "ui/widget_names.h"
#include "ui/win_colour.h"

namespace velmora {

namespace {

// The sample lines: Latin and Cyrillic letters, so that a font without Cyrillic shows at once.
const QString kPaneSample = QStringLiteral("Sample text ABCD АБВГ\nabcdefgh абвгдежз");
// Its first 29 characters, "Sample of sent text ABCD " plus the four Cyrillic capitals, are what
// ShowSamples colours as sent.
const QString kTxSample =
    QStringLiteral("Sample of sent text ABCD АБВГ\nSample of unsent text\nabcdefgh абвгдежз");

// A sample tall enough for its lines in the largest font the samples usually get.
constexpr int kPaneSampleHeight = 48;
// The transmit sample shows three lines, the other pane samples two.
constexpr int kTxSampleHeight = 66;
constexpr int kColourSampleHeight = 22;
constexpr int kSampleWidth = 270;  // the transmit sample's first line in bold 10 pt, with room to spare

// A preview pane is read-only and takes no focus, so it cannot be typed in or reached by Tab. It
// has no wrapping and no scroll bars, so lines show as laid out, clipped at the fixed height.
QTextEdit* MakeSample(QWidget* parent, const char* name, const char* accessibleName, int height) {
  auto* memo = new QTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setAccessibleName(QString::fromLatin1(accessibleName));
  memo->setReadOnly(true);
  memo->setFocusPolicy(Qt::NoFocus);
  memo->setLineWrapMode(QTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setMinimumWidth(kSampleWidth);
  memo->setFixedHeight(height);
  return memo;
}

QFrame* MakeColourSample(QWidget* parent, const char* name, const char* accessibleName) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setAccessibleName(QString::fromLatin1(accessibleName));
  frame->setFrameShape(QFrame::Box);
  // Without automatic filling, the frame would not paint the Window colour that ShowColour sets.
  frame->setAutoFillBackground(true);
  frame->setMinimumWidth(kSampleWidth);
  frame->setFixedHeight(kColourSampleHeight);
  return frame;
}

// The stored colour values are converted with the page's palette. Background and text colour go
// into the pane's palette, and the font goes through setFont.
void ShowText(QTextEdit* memo, const PaneLook& look, const QString& text, const QPalette& system) {
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Base, ColourFromWindows(look.Background, system));
  palette.setColor(QPalette::Text, ColourFromWindows(look.Font.Color, system));
  memo->setPalette(palette);
  memo->setFont(QFontFromSettings(look.Font));
  // Because this drops the sent colouring, ShowSamples applies it again after every call.
  memo->setPlainText(text);  // every character style goes with the old text
}

void ShowColour(QFrame* frame, int colour, const QPalette& system) {
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, ColourFromWindows(colour, system));
  frame->setPalette(palette);
}

}  // namespace

LookPage::LookPage(QWidget* parent) : QWidget(parent) {
  // The name matches the localisation key "TabSheet4", which captions this page's tab.
  setObjectName(QStringLiteral("TabSheet4"));
  rxSample_ = MakeSample(this, "RxSampleMemo", "RX window sample", kPaneSampleHeight);
  sentSample_ = MakeSample(this, "SentSampleMemo", "Sent window sample", kPaneSampleHeight);
  txSample_ = MakeSample(this, "TxSampleMemo", "TX window sample", kTxSampleHeight);
  spectrumSample_ = MakeColourSample(this, "SpecSampleMemo", "Spectrogram background sample");
  oscillogramSample_ = MakeColourSample(this, "OscSampleMemo", "Oscillogram background sample");
  buttonSample_ = new QPushButton(QStringLiteral("Sample"), this);
  buttonSample_->setObjectName(QStringLiteral("SampleMacroButton"));
  buttonSample_->setFocusPolicy(Qt::NoFocus);
  // BuildLayout creates the Set buttons that ConnectButtons finds by name, and the label buddies
  // that NameControlsByTheirLabels reads. These three calls must therefore run in this order.
  BuildLayout();
  ConnectButtons();
  NameControlsByTheirLabels(*this);
}

QPushButton* LookPage::AddSetButton(const char* name, const char* labelName, const char* caption) {
  auto* button = new QPushButton(QStringLiteral("Set"), this);
  button->setObjectName(QString::fromLatin1(name));
  auto* label = new QLabel(QString::fromLatin1(caption), this);
  label->setObjectName(QString::fromLatin1(labelName));
  // The buddy ties the label to its button. BuildLayout later finds the label by its object name
  // to place it in the grid.
  label->setBuddy(button);
  return button;
}

void LookPage::BuildLayout() {
  struct Row {
    QWidget* sample;  // null: the row continues the sample above
    const char* label;
    const char* caption;
    const char* button;
  };
  const Row rows[] = {
      {rxSample_, "Label10", "RX window font", "RxFontButton"},
      {nullptr, "Label11", "RX window background", "RxBackButton"},
      {sentSample_, "Label12", "Sent window font", "SentFontButton"},
      {nullptr, "Label13", "Sent window background", "SentBackButton"},
      {txSample_, "Label14", "TX window font", "TxFontButton"},
      {nullptr, "Label16", "TX window sent symbols color", "TxSentFontButton"},
      {nullptr, "Label15", "TX window background", "TxBackButton"},
      {spectrumSample_, "Label22", "Spectrogram background", "SpecBackButton"},
      {oscillogramSample_, "Label21", "Oscillogram background", "OscBackButton"},
      {buttonSample_, "Label23", "Macro buttons font", "SetMacroFontButton"},
  };
  auto* grid = new QGridLayout(this);
  int sampleRow = 0;
  // Each sample spans its own row and the following rows up to the next row with a sample. The
  // transmit sample at row 4 is followed by two null rows. At row 6, row 7 has a sample, so the
  // transmit sample goes to row 4 and spans 6 - 4 + 1 = 3 rows.
  for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
    QPushButton* button = AddSetButton(rows[row].button, rows[row].label, rows[row].caption);
    grid->addWidget(findChild<QLabel*>(QString::fromLatin1(rows[row].label)), row, 1);
    grid->addWidget(button, row, 2);
    const bool lastOfSample = row + 1 == static_cast<int>(std::size(rows)) || rows[row + 1].sample != nullptr;
    if (rows[row].sample != nullptr) sampleRow = row;
    if (lastOfSample) {
      grid->addWidget(rows[sampleRow].sample, sampleRow, 0, row - sampleRow + 1, 1, Qt::AlignTop);
    }
  }
  // Column 0 takes the spare width. The empty row after the last one takes the spare height, which
  // keeps the rows together at the top.
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(static_cast<int>(std::size(rows)), 1);
}

void LookPage::ConnectButtons() {
  const auto button = [this](const char* name) { return findChild<QPushButton*>(QString::fromLatin1(name)); };
  // onFont and onColour edit the field passed by reference, so a confirmed dialog writes straight
  // into rx_, sent_, tx_ or a colour and then redraws all samples. A cancelled dialog changes
  // nothing.
  const auto onFont = [this](PaneLook& look, const QString& title) {
    if (auto font = AskFont(look.Font, FontEffects::kWith, title)) {
      look.Font = *font;
      ShowSamples();
    }
  };
  const auto onColour = [this](int& colour, const QString& title) {
    if (auto chosen = AskColour(colour, title)) {
      colour = *chosen;
      ShowSamples();
    }
  };
  // The slots copy the two helpers and use `this` for the members. Passing `this` as the context
  // object disconnects them together with the page.
  connect(button("RxFontButton"), &QPushButton::clicked, this,
          [=, this] { onFont(rx_, tr("RX window font")); });
  connect(button("RxBackButton"), &QPushButton::clicked, this,
          [=, this] { onColour(rx_.Background, tr("RX window background")); });
  connect(button("SentFontButton"), &QPushButton::clicked, this,
          [=, this] { onFont(sent_, tr("Sent window font")); });
  connect(button("SentBackButton"), &QPushButton::clicked, this,
          [=, this] { onColour(sent_.Background, tr("Sent window background")); });
  connect(button("TxFontButton"), &QPushButton::clicked, this,
          [=, this] { onFont(tx_, tr("TX window font")); });
  connect(button("TxBackButton"), &QPushButton::clicked, this,
          [=, this] { onColour(tx_.Background, tr("TX window background")); });
  // The sent colour is only a colour, so its button uses onColour even though it sits among the
  // transmit font rows.
  connect(button("TxSentFontButton"), &QPushButton::clicked, this,
          [=, this] { onColour(sentColour_, tr("TX window sent symbols color")); });
  connect(button("SpecBackButton"), &QPushButton::clicked, this,
          [=, this] { onColour(spectrumBackground_, tr("Spectrogram background")); });
  connect(button("OscBackButton"), &QPushButton::clicked, this,
          [=, this] { onColour(oscillogramBackground_, tr("Oscillogram background")); });
  connect(button("SetMacroFontButton"), &QPushButton::clicked, this, [this] {
    if (auto font = AskFont(buttonFont_, FontEffects::kWithout, tr("Macro buttons font"))) {
      buttonFont_ = *font;
      ShowSamples();
    }
  });
}

std::optional<FontSettings> LookPage::AskFont(const FontSettings& start, FontEffects effects,
                                              const QString& title) {
  // Qt's own dialog: the same on every desktop, and one the tests can answer.
  QFontDialog dialog(QFontFromSettings(start), this);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(title);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QFont chosen = dialog.selectedFont();
  // FontEffects::kWithout clears underline and strike-out, which the macro button font requests.
  if (effects == FontEffects::kWithout) {
    chosen.setUnderline(false);
    chosen.setStrikeOut(false);
  }
  // The flag is raised on any confirmed dialog, even if the chosen font equals the old one.
  changed_ = true;
  return FontSettingsFromQFont(chosen, start);
}

std::optional<int> LookPage::AskColour(int start, const QString& title) {
  // The page's palette goes along with the stored value to give the dialog its starting colour.
  QColorDialog dialog(ColourFromWindows(start, palette()), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(title);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  changed_ = true;
  return WindowsFromColour(dialog.selectedColor());
}

void LookPage::Fill(const Appearance& appearance, int sentColour) {
  rx_ = appearance.RxFont;
  sent_ = appearance.SentFont;
  tx_ = appearance.TxFont;
  sentColour_ = sentColour;
  spectrumBackground_ = appearance.FFTBackground;
  oscillogramBackground_ = appearance.OscBackground;
  buttonFont_ = appearance.ButtonFont;
  // The copies above are the stored values, not edits, so the flag starts cleared.
  changed_ = false;
  ShowSamples();
}

// Every look is copied whatever the changed flag says. The caller decides through Changed whether
// to use them.
void LookPage::WriteLooks(Appearance& appearance, int& sentColour) const {
  appearance.RxFont = rx_;
  appearance.SentFont = sent_;
  appearance.TxFont = tx_;
  appearance.FFTBackground = spectrumBackground_;
  appearance.OscBackground = oscillogramBackground_;
  appearance.ButtonFont = buttonFont_;
  sentColour = sentColour_;
}

void LookPage::ShowSamples() {
  const QPalette& system = palette();
  ShowText(rxSample_, rx_, kPaneSample, system);
  ShowText(sentSample_, sent_, kPaneSample, system);
  ShowText(txSample_, tx_, kTxSample, system);
  // The sent part in the sent colour, keeping the font's own style.
  QTextCursor cursor(txSample_->document());
  cursor.setPosition(kSentSampleLength, QTextCursor::KeepAnchor);
  QTextCharFormat sentPart;
  sentPart.setForeground(ColourFromWindows(sentColour_, system));
  cursor.mergeCharFormat(sentPart);
  ShowColour(spectrumSample_, spectrumBackground_, system);
  ShowColour(oscillogramSample_, oscillogramBackground_, system);
  // The macro font is previewed only on the button itself, with no colour.
  buttonSample_->setFont(QFontFromSettings(buttonFont_));
}

}  // namespace velmora
