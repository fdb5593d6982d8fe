// `Panel2`: the 36 macro buttons `ButMacro1`..`ButMacro36` in three rows of twelve (first row 1..12, second
// 13..24, third 25..36), placed by the window's resize rule: each button (W - 26) / 12 pixels wide on a panel
// W pixels wide, the columns two pixels apart and centred; 10 pixels from the left edge on a panel narrower
// than 147 pixels. How many rows show is the panel's height (SetRows). The buttons' commands are the
// window's. Main thread.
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
  int Rows() const { return rows_; }

  // The resize rule for a panel `panelWidth` pixels wide.
  static int ButtonWidth(int panelWidth);
  static int FirstLeft(int panelWidth);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceButtons();

  std::array<QPushButton*, kButtonCount> buttons_{};
  int rows_ = 1;
};

}  // namespace velmora
