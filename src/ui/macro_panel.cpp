#include "ui/macro_panel.h"

#include <QMouseEvent>
#include <algorithm>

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
    if (number <= kColumns) button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, number] { emit ButtonClicked(number); });
  }
  setMouseTracking(true);
  SetRows(1);
  ShowBank(0, {}, {});
}

bool MacroPanel::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease) {
    return false;
  }
  auto* button = static_cast<QPushButton*>(watched);
  // The button never sees the mouse, so a mouse click cannot run the macro a second time; it only shows
  // itself pressed while the button is held. A double click is a second press.
  if (type == QEvent::MouseButtonRelease) {
    button->setDown(false);
    return true;
  }
  button->setDown(true);
  const int column =
      static_cast<int>(std::find(buttons_.begin(), buttons_.end(), button) - buttons_.begin()) + 1;
  emit FirstRowPressed(column, static_cast<QMouseEvent*>(event)->modifiers());
  return true;
}

void MacroPanel::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  emit Hovered(event->modifiers());
}

QString MacroPanel::KeyName(int macro) {
  const int f = (macro - 1) % kColumns + 1;
  return macro <= kColumns       ? QStringLiteral("F%1").arg(f)
         : macro <= 2 * kColumns ? QStringLiteral("Ctrl-F%1").arg(f)
                                 : QStringLiteral("Alt-F%1").arg(f);
}

void MacroPanel::ShowBank(int bank, const std::array<QString, kButtonCount + 1>& names,
                          const std::array<QString, kButtonCount + 1>& texts) {
  bank_ = bank;
  for (int number = 1; number <= kButtonCount; ++number) {
    const int macro = number <= kColumns ? bank + number : number;
    const auto shown = static_cast<size_t>(macro);
    QPushButton& button = *Button(number);
    button.setText(names[shown]);
    button.setToolTip(texts[shown]);
    // A button without a name is still announced, by its key.
    button.setAccessibleName(names[shown].isEmpty() ? KeyName(macro) : names[shown]);
    button.setAccessibleDescription(texts[shown].isEmpty()
                                        ? QStringLiteral("Macro %1, empty").arg(KeyName(macro))
                                        : QStringLiteral("Macro %1: %2").arg(KeyName(macro), texts[shown]));
  }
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
