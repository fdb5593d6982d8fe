// The macro editor ("Edit Macros", objectName "MacrosForm"): the 37 macro texts (Esc, F1..F12, Ctrl-F1..F12,
// Alt-F1..F12) and the names of the 36 macro buttons, in three columns of twelve rows (a name edit, then its
// macro edit), the Esc macro above the first column. It edits a copy: Open fills it from a MacroStore each
// time, and Apply (also inside OK and Save) hands back the edited copy through Applied; the program takes it
// (the macros into the engine, the names as button captions and the texts as their hints) and on
// SaveRequested writes it with SaveMacros. Texts are taken exactly as typed: no trimming, no length limit.
// Cancel and closing by the title bar apply nothing.
//
// Modeless; stays on top of the other windows while shown. Its width shares out among the three columns of
// macro edits (FormResize). Main thread.
#pragma once

#include <QDialog>
#include <array>

#include "core/settings_file.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class MacrosForm : public QDialog {
  Q_OBJECT

 public:
  // FormResize: the macro edits are (width - kColumnsMargin) / 3 wide, and kNarrowEditWidth when the window
  // is kNarrowWindowWidth or narrower. Pixels; the column offsets below follow from a name edit 35 wide and
  // gaps of 2 to 5 pixels between the edits.
  static constexpr int kColumnsMargin = 135;
  static constexpr int kNarrowWindowWidth = 165;
  static constexpr int kNarrowEditWidth = 10;
  static constexpr int kNameLeft = 3;
  static constexpr int kMacroLeft = 40;
  static constexpr int kDesignWidth = 660;

  explicit MacrosForm(QWidget* parent = nullptr);

  // Fills the editor from `store` and shows it, modeless and on top.
  void Open(const MacroStore& store);
  void Fill(const MacroStore& store);
  // The filled store with the texts of the edits.
  MacroStore Edited() const;

  // The width every macro edit gets in a window `windowWidth` wide.
  static int MacroEditWidth(int windowWidth);

 signals:
  void Applied(const velmora::MacroStore& macros);
  // Save, after Applied: SaveMacros.
  void SaveRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildEdits();
  void BuildButtons();
  void LayOutColumns(int windowWidth);  // FormResize
  void Apply();
  void HideAsNormalWindow();

  MacroStore store_;
  std::array<QLineEdit*, kMacroCount> macroEdits_{};  // MacroEdit0..MacroEdit36
  std::array<QLineEdit*, kMacroCount> nameEdits_{};   // BNEdit1..BNEdit36; [0] unused
  QLabel* ctrlLabel_ = nullptr;                       // "Ctrl-F1 ... Ctrl-F12"
  QLabel* altLabel_ = nullptr;                        // "Alt-F1 ... Alt-F12"
  int rowStep_ = 0;
};

}  // namespace velmora
