#include "ui/macro_panel.h"

namespace velmora {

namespace {
constexpr int kGap = 2;  // pixels between two columns
// What the button widths leave of the panel: the two edges and the eleven gaps between the columns, plus
// two pixels (the design's arithmetic: (W - 26) / 12 per button).
constexpr int kReserved = 26;
}  // namespace

MacroPanel::MacroPanel(QWidget* parent) : QWidget(parent) {
  for (int number = 1; number <= kButtonCount; ++number) {
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("ButMacro%1").arg(number));
    button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the input pane
    // The buttons of one column share the hint of its first-row key.
    button->setToolTip(QStringLiteral("Macro%1").arg((number - 1) % kColumns + 1));
    buttons_[static_cast<size_t>(number - 1)] = button;
  }
  SetRows(1);
}

int MacroPanel::ButtonWidth(int panelWidth) {
  return panelWidth < kNarrowWidth ? 10 : (panelWidth - kReserved) / kColumns;
}

int MacroPanel::FirstLeft(int panelWidth) {
  return panelWidth < kNarrowWidth ? 2 : ((panelWidth - kReserved) % kColumns + 4) / 2;
}

void MacroPanel::SetRows(int rows) {
  rows_ = rows == 0 || rows == 2 || rows == 3 ? rows : 1;
  setFixedHeight(rows_ == 0 ? 1 : kRowTops[static_cast<size_t>(rows_ - 1)] + kButtonHeight + 1);
}

void MacroPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

void MacroPanel::PlaceButtons() {
  const int width = ButtonWidth(this->width());
  const int left = FirstLeft(this->width());
  for (int column = 0; column < kColumns; ++column) {
    for (int row = 0; row < 3; ++row) {
      Button(row * kColumns + column + 1)
          ->setGeometry(left + column * (width + kGap), kRowTops[static_cast<size_t>(row)], width,
                        kButtonHeight);
    }
  }
}

}  // namespace velmora
