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

void ApplyPaneLook(QWidget& pane, const PaneLook& look) {
  const QPalette desktop = QApplication::palette();
  pane.setFont(QFontFromSettings(look.Font));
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
  ApplyPaneLook(*ui_.RxMemo, appearance.RxFont);
  ApplyPaneLook(*ui_.Input, appearance.TxFont);
  ApplyPaneLook(*ui_.Sent, appearance.SentFont);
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

void MainWindow::ApplyMacroNames(const MacroStore& macros) {
  for (int number = 1; number <= MacroPanel::kButtonCount; ++number) {
    QPushButton& button = *ui_.Panel2->Button(number);
    button.setText(QString::fromUtf8(macros.ButtonNames[static_cast<size_t>(number)]));
    button.setToolTip(QString::fromUtf8(macros.Macros[static_cast<size_t>(number)]));
  }
}

}  // namespace velmora
