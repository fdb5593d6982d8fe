// What the settings file says about the window: fonts and colours of the panes and buttons, the sizes of the
// window and its parts, the view options, and back the sizes the window has now.
#include <QApplication>
#include <QLayout>
#include <algorithm>

#include "ui/font_look.h"
#include "ui/main_window.h"
#include "ui/win_colour.h"

namespace velmora {

namespace {

// The design's height of `Panel2`: one row of buttons.
constexpr int kDesignMacroPanelHeight = 24;

// The zoom keys change the panes' text by one point a step, within sizes that stay readable and fit a pane.
constexpr int kSmallestZoomedPoints = 4;
constexpr int kLargestZoomedPoints = 96;
constexpr int kZoomStepsLimit = 48;

QFont ZoomedFont(const FontSettings& stored, int steps) {
  QFont font = QFontFromSettings(stored);
  if (steps == 0) return font;
  if (font.pointSize() > 0) {
    font.setPointSize(std::clamp(font.pointSize() + steps, kSmallestZoomedPoints, kLargestZoomedPoints));
  } else if (font.pixelSize() > 0) {
    // One point is 4/3 pixels at the resolution the stored heights assume.
    const int pixels = font.pixelSize() + (steps * kStoredFontDpi) / 72;
    font.setPixelSize(std::clamp(pixels, kSmallestZoomedPoints, kLargestZoomedPoints * kStoredFontDpi / 72));
  }
  return font;
}

void ApplyPaneLook(QWidget& pane, const PaneLook& look, int zoomSteps) {
  const QPalette desktop = QApplication::palette();
  pane.setFont(ZoomedFont(look.Font, zoomSteps));
  QPalette palette = pane.palette();
  palette.setColor(QPalette::Text, ColourFromWindows(look.Font.Color, desktop));
  palette.setColor(QPalette::Base, ColourFromWindows(look.Background, desktop));
  pane.setPalette(palette);
}

// A stored height, or the design's when none is stored (-1) or the stored one is a switched-off part's
// single pixel.
int StoredOr(int stored, int design) {
  return stored > 1 ? stored : design;
}

}  // namespace

void MainWindow::SetOnTop(bool on) {
  if (ui_.OnTopButton->isChecked() != on) {
    const QSignalBlocker quiet(ui_.OnTopButton);
    ui_.OnTopButton->setChecked(on);
  }
  if (on == bool(windowFlags() & Qt::WindowStaysOnTopHint)) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();  // changing the flag hides the window
}

bool MainWindow::OnTopDown() const {
  return ui_.OnTopButton->isChecked();
}

void MainWindow::ApplyAppearance(const Appearance& appearance, const Settings& settings) {
  SetOnTop(appearance.View.OnTop);
  {
    const QSignalBlocker quietButton(ui_.SquelchButton);
    const QSignalBlocker quietUpDown(ui_.SquelchUpDown);
    ui_.SquelchButton->setChecked(settings.IsSquelch);
    ui_.SquelchUpDown->setValue(settings.SquelchThreshold);
    ui_.SquelchEdit->setText(QString::number(ui_.SquelchUpDown->value()));
  }
  SetAlphabet(settings.TtyAlphabet);
  // New fonts replace what the zoom keys made of the old ones.
  if (appearance.RxFont != appearance_.RxFont || appearance.TxFont != appearance_.TxFont ||
      appearance.SentFont != appearance_.SentFont) {
    zoomSteps_ = 0;
  }
  ApplyPaneLook(*ui_.RxMemo, appearance.RxFont, zoomSteps_);
  ApplyPaneLook(*ui_.Input, appearance.TxFont, zoomSteps_);
  ApplyPaneLook(*ui_.Sent, appearance.SentFont, zoomSteps_);
  input_.SetSentColour(ColourFromWindows(settings.SentColor, QApplication::palette()));
  appearance_ = appearance;  // the strips read their colours and scales from it at each paint
  // `CopyMacroButtonFont`: every button takes the first one's font.
  const QFont buttonFont = QFontFromSettings(appearance.ButtonFont);
  const QColor buttonText = ColourFromWindows(appearance.ButtonFont.Color, QApplication::palette());
  for (int number = 1; number <= MacroPanel::kButtonCount; ++number) {
    QPushButton& button = *ui_.Panel2->Button(number);
    button.setFont(buttonFont);
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, buttonText);
    button.setPalette(palette);
  }
  ApplyGeometry(appearance);
}

void MainWindow::ApplyGeometry(const Appearance& appearance) {
  const WindowGeometry& g = appearance.Geometry;
  if (g.Left != -1 || g.Top != -1) move(g.Left != -1 ? g.Left : x(), g.Top != -1 ? g.Top : y());
  if (g.Width != -1 || g.Height != -1)
    resize(g.Width != -1 ? g.Width : width(), g.Height != -1 ? g.Height : height());
  // Whole rows of macro buttons: the stored height divided by one button's.
  ui_.Panel2->SetRows((g.ButMacroHeight != -1 ? g.ButMacroHeight : kDesignMacroPanelHeight) /
                      MacroPanel::kButtonHeight);
  ui_.Panel3->setFixedHeight(
      appearance.View.EditFieldsShow ? StoredOr(g.EditFieldsHeight, MainWindowUi::kPanel3Height) : 1);
  // The splitter's parts get their heights, the input pane the rest: lay the window out at its new size
  // first.
  layout()->activate();
  centralWidget()->layout()->activate();
  const int fft = std::max(MainWindowUi::kFFTBoxMinimum, StoredOr(g.FFTHeight, MainWindowUi::kFFTBoxHeight));
  const int rx = std::max(MainWindowUi::kRxMemoMinimum, StoredOr(g.RxHeight, MainWindowUi::kRxMemoHeight));
  const int osc = appearance.View.OscShow ? StoredOr(g.DHeight, MainWindowUi::kPaintBoxHeight) : 1;
  const int sent = std::max(MainWindowUi::kSentMinimum, StoredOr(g.SHeight, MainWindowUi::kSentHeight));
  const int lower = ui_.Panel2->height() + ui_.Panel3->height() + sent;
  const int handles = 4 * ui_.Splitter->handleWidth();
  const int input =
      std::max(MainWindowUi::kSentMinimum, ui_.Splitter->height() - handles - fft - rx - osc - lower);
  ui_.Splitter->setSizes({fft, rx, osc, lower, input});
}

WindowGeometry MainWindow::CurrentGeometry(const WindowGeometry& previous) const {
  WindowGeometry g = previous;  // the macro editor's place is not the main window's to know
  g.Left = x();
  g.Top = y();
  g.Height = height();
  g.Width = width();
  g.FFTHeight = ui_.FFTBox->height();
  g.RxHeight = ui_.RxMemo->height();
  g.DHeight = ui_.PaintBox1->height();
  g.IHeight = ui_.Input->height();
  g.SHeight = ui_.Sent->height();
  g.ButMacroHeight = ui_.Panel2->height();
  g.EditFieldsHeight = ui_.Panel3->height();
  return g;
}

Appearance MainWindow::CurrentLook(const Appearance& base) const {
  Appearance look = base;
  look.Geometry = CurrentGeometry(base.Geometry);
  look.View.OnTop = OnTopDown();
  look.View.LogarithmicSpectrum = appearance_.View.LogarithmicSpectrum;
  look.View.LogarithmicOscillogram = appearance_.View.LogarithmicOscillogram;
  if (zoomSteps_ != 0) {
    look.RxFont.Font = FontSettingsFromQFont(ui_.RxMemo->font(), appearance_.RxFont.Font);
    look.TxFont.Font = FontSettingsFromQFont(ui_.Input->font(), appearance_.TxFont.Font);
    look.SentFont.Font = FontSettingsFromQFont(ui_.Sent->font(), appearance_.SentFont.Font);
  }
  return look;
}

void MainWindow::ZoomPanes(int steps) {
  zoomSteps_ = std::clamp(steps, -kZoomStepsLimit, kZoomStepsLimit);
  ui_.RxMemo->setFont(ZoomedFont(appearance_.RxFont.Font, zoomSteps_));
  ui_.Input->setFont(ZoomedFont(appearance_.TxFont.Font, zoomSteps_));
  ui_.Sent->setFont(ZoomedFont(appearance_.SentFont.Font, zoomSteps_));
}

void MainWindow::ApplyMacroNames(const MacroStore& macros) {
  for (size_t number = 1; number <= MacroPanel::kButtonCount; ++number) {
    macroNames_[number] = QString::fromUtf8(macros.ButtonNames[number]);
    macroTexts_[number] = QString::fromUtf8(macros.Macros[number]);
  }
  ui_.Panel2->ShowBank(ui_.Panel2->Bank(), macroNames_, macroTexts_);
}

}  // namespace velmora
