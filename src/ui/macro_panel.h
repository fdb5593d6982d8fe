// `Panel2`: the 36 macro buttons `ButMacro1`..`ButMacro36` in three rows of twelve (first row 1..12, second
// 13..24, third 25..36), placed by the window's resize rule: each button (W - 26) / 12 pixels wide on a panel
// W pixels wide, the columns two pixels apart and centred; 10 pixels from the left edge on a panel narrower
// than 147 pixels. How many rows show is the panel's height (SetRows). The buttons' commands are the
// window's: the first row acts when a mouse button goes down on it (any button), the other rows on a click.
// Main thread.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <array>

namespace velmora {

class MacroPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kButtonCount = 36;
  static constexpr int kColumns = 12;
  static constexpr int kButtonHeight = 20;
  static constexpr std::array<int, 3> kRowTops = {2, 25, 48};  // the design positions of the three rows
  static constexpr int kNarrowWidth = 147;  // below this the buttons keep a minimal width of 10

  explicit MacroPanel(QWidget* parent = nullptr);

  // Button 1..36.
  QPushButton* Button(int number) const { return buttons_[static_cast<size_t>(number - 1)]; }
  // `SetMacroRows`: 0 makes the panel 1 pixel high (no button shows), 2 and 3 show that many rows, any other
  // value one row. The height is the last shown row's bottom plus one pixel: 23, 46 or 69.
  void SetRows(int rows);
  // The first row shows the names (captions) and texts (hints) of buttons bank + 1 .. bank + 12; the other
  // rows always show their own. `names` and `texts` are indexed by button number 1..36 (0 unused).
  void ShowBank(int bank, const std::array<QString, kButtonCount + 1>& names,
                const std::array<QString, kButtonCount + 1>& texts);
  int Bank() const { return bank_; }
  // The key of macro 1..36: "F1", "Ctrl-F1", "Alt-F1".
  static QString KeyName(int macro);
  int Rows() const { return rows_; }

  // The resize rule for a panel `panelWidth` pixels wide.
  static int ButtonWidth(int panelWidth);
  static int FirstLeft(int panelWidth);

 signals:
  // A first-row button was pressed with any mouse button (`column` 1..12), with the modifiers held then.
  void FirstRowPressed(int column, Qt::KeyboardModifiers modifiers);
  // A button was clicked by other means than a first-row mouse press: the second and third rows' mouse
  // clicks, and every button pressed through the keyboard or a screen reader (`number` 1..36).
  void ButtonClicked(int number);
  // The mouse moved over the panel itself (not over a button), with the modifiers held.
  void Hovered(Qt::KeyboardModifiers modifiers);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceButtons();

  std::array<QPushButton*, kButtonCount> buttons_{};
  int rows_ = 1;
  int bank_ = 0;
};

}  // namespace velmora
