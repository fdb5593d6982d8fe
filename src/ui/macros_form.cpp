/*
 * Builds and runs the macro editor dialog. BuildEdits creates a macro edit for every index and a
 * name edit for every index but 0, and stacks them twelve rows per column. BuildButtons then puts
 * OK, Apply, Save and Cancel below the last row and sets the window's height from them. Each
 * resize spreads the three columns across the width. Fill keeps a copy of the MacroStore in
 * store_, Edited lays the edit texts over that copy, and hiding by Cancel, the title bar or a
 * rejection always clears the stays-on-top flag that Open set.
 */
#include "ui/macros_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <limits>

namespace velmora {

namespace {

// Twelve keys to a column: indexes 1..12 fall in column 0, 13..24 in column 1 and 25..36 in column
// 2, the same ranges LayOutColumns moves.
constexpr int kRowsPerColumn = 12;
constexpr int kNameWidth = 35;
constexpr int kHeaderTop = 6;    // the Esc row and the column labels
constexpr int kFirstRowGap = 6;  // between the Esc row and the first row of names
constexpr int kButtonWidth = 75;
constexpr int kButtonGap = 8;
constexpr int kBottomMargin = 8;

// The key each macro belongs to: Esc, F1..F12, Ctrl-F1..F12, Alt-F1..F12.
QString KeyOfMacro(int index) {
  if (index == 0) return QStringLiteral("Esc");
  // Worked: index 14 gives column 13/12 = 1 and key 13%12+1 = 2, so "Ctrl-F2"; index 12 gives
  // column 0 and key 12, so "F12". Index 0 returns early because the arithmetic would give key 0.
  const int column = (index - 1) / kRowsPerColumn;
  const int key = (index - 1) % kRowsPerColumn + 1;
  static const char* const kPrefixes[] = {"F", "Ctrl-F", "Alt-F"};
  return QString::fromLatin1(kPrefixes[column]) + QString::number(key);
}

// The names the editor is designed with: "F1".."F12", "c-F1".."c-F12", "a-F1".."a-F12".
QString DesignName(int index) {
  // Uses the same column and key arithmetic as KeyOfMacro but with short prefixes; it only holds
  // for index 1 and up, so BuildEdits calls it after skipping index 0.
  static const char* const kPrefixes[] = {"F", "c-F", "a-F"};
  return QString::fromLatin1(kPrefixes[(index - 1) / kRowsPerColumn]) +
         QString::number((index - 1) % kRowsPerColumn + 1);
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& accessibleName) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessibleName);
  edit->setMaxLength(std::numeric_limits<int>::max());  // a macro has no length limit
  return edit;
}

}  // namespace

MacrosForm::MacrosForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MacrosForm"));
  setWindowTitle(QStringLiteral("Edit Macros"));
  setModal(false);
  // The order matters: BuildButtons reads rowStep_, which BuildEdits sets, to place the buttons
  // below the last row.
  BuildEdits();
  BuildButtons();
  // The height was fixed by BuildButtons; only the width changes here, and resizeEvent spreads the
  // columns across it.
  resize(kDesignWidth, height());
}

void MacrosForm::BuildEdits() {
  auto* escLabel = new QLabel(QStringLiteral("Esc"), this);
  escLabel->setObjectName(QStringLiteral("Label1"));
  ctrlLabel_ = new QLabel(QStringLiteral("Ctrl-F1 ... Ctrl-F12"), this);
  ctrlLabel_->setObjectName(QStringLiteral("Label2"));
  altLabel_ = new QLabel(QStringLiteral("Alt-F1 ... Alt-F12"), this);
  altLabel_->setObjectName(QStringLiteral("Label3"));
  for (int i = 0; i < kMacroCount; ++i) {
    macroEdits_[i] = MakeEdit(this, QStringLiteral("MacroEdit%1").arg(i), "Macro for " + KeyOfMacro(i));
    // Index 0 is the Esc macro, which has no button and so no name edit; nameEdits_[0] stays null.
    if (i == 0) continue;
    nameEdits_[i] = MakeEdit(this, QStringLiteral("BNEdit%1").arg(i), "Button name for " + KeyOfMacro(i));
    nameEdits_[i]->setText(DesignName(i));
  }
  escLabel->setBuddy(macroEdits_[0]);
  // The row pitch is one edit's preferred height plus 3 pixels. It is measured after the edits
  // exist because it depends on their style and font.
  rowStep_ = macroEdits_[0]->sizeHint().height() + 3;
  const int editHeight = macroEdits_[0]->sizeHint().height();
  escLabel->move(kNameLeft, kHeaderTop + 3);
  // Only their height is meaningful here; LayOutColumns sets their x from the window's width.
  ctrlLabel_->move(0, kHeaderTop + 3);  // FormResize places them across
  altLabel_->move(0, kHeaderTop + 3);
  macroEdits_[0]->setGeometry(kMacroLeft, kHeaderTop, kNarrowEditWidth, editHeight);
  const int firstRowTop = kHeaderTop + rowStep_ + kFirstRowGap;
  for (int i = 1; i < kMacroCount; ++i) {
    // Every column restarts at firstRowTop, because the modulo gives rows 0..11 for each block of
    // twelve. All columns start at kNameLeft and kMacroLeft until LayOutColumns shifts columns two
    // and three.
    const int top = firstRowTop + ((i - 1) % kRowsPerColumn) * rowStep_;
    nameEdits_[i]->setGeometry(kNameLeft, top, kNameWidth, editHeight);
    macroEdits_[i]->setGeometry(kMacroLeft, top, kNarrowEditWidth, editHeight);
  }
}

void MacrosForm::BuildButtons() {
  // The buttons sit below the Esc row, a gap, twelve rows and another gap. With a 24-pixel edit,
  // rowStep_ is 27 and top is 6+27+6+324+6 = 369.
  const int top = kHeaderTop + rowStep_ + kFirstRowGap + kRowsPerColumn * rowStep_ + kFirstRowGap;
  int left = kMacroLeft;
  int buttonHeight = 0;
  // Each call places a button one width plus gap to the right of the previous one, and records its
  // height for the final resize.
  const auto add = [&](const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, Enter in a line edit does not press one of these buttons.
    button->setAutoDefault(false);
    buttonHeight = button->sizeHint().height();
    button->setGeometry(left, top, kButtonWidth, buttonHeight);
    left += kButtonWidth + kButtonGap;
    return button;
  };
  // OK applies and then hides. Save also applies first, so SaveRequested always follows an Applied
  // that carries the current texts.
  connect(add("MEditOK", "OK"), &QPushButton::clicked, this, [this] {
    Apply();
    HideAsNormalWindow();
  });
  connect(add("MEditApply", "Apply"), &QPushButton::clicked, this, &MacrosForm::Apply);
  connect(add("MEditSave", "Save"), &QPushButton::clicked, this, [this] {
    Apply();
    emit SaveRequested();
  });
  connect(add("MeditCancel", "Cancel"), &QPushButton::clicked, this, &MacrosForm::HideAsNormalWindow);
  resize(width(), top + buttonHeight + kBottomMargin);
}

int MacrosForm::MacroEditWidth(int windowWidth) {
  // Example: a 660-wide window gives (660-135)/3 = 175 for each macro edit; at 165 or narrower
  // every edit is 10 wide.
  return windowWidth <= kNarrowWindowWidth ? kNarrowEditWidth : (windowWidth - kColumnsMargin) / 3;
}

// FormResize: the three columns share the width; the first column and the buttons stay where they are.
void MacrosForm::LayOutColumns(int windowWidth) {
  const int w = MacroEditWidth(windowWidth);
  for (QLineEdit* edit : macroEdits_) edit->resize(w, edit->height());
  const auto moveLeft = [](QWidget* widget, int left) { widget->move(left, widget->y()); };
  // Column two starts one macro width plus 45 pixels in: the name edit at w+45 and its macro edit
  // at w+82, that is 220 and 257 when w is 175.
  for (int i = 13; i <= 24; ++i) {
    moveLeft(nameEdits_[i], w + 45);
    moveLeft(macroEdits_[i], w + 82);
  }
  moveLeft(ctrlLabel_, w + 82);
  // Column three repeats the step, at 2w+86 and 2w+123, that is 436 and 473 when w is 175.
  for (int i = 25; i <= 36; ++i) {
    moveLeft(nameEdits_[i], 2 * w + 86);
    moveLeft(macroEdits_[i], 2 * w + 123);
  }
  moveLeft(altLabel_, 2 * w + 123);
}

void MacrosForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutColumns(event->size().width());
}

void MacrosForm::Open(const MacroStore& store) {
  Fill(store);
  // The flag is set before show() because changing a window flag on a visible widget hides it.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  raise();
  activateWindow();
}

void MacrosForm::Fill(const MacroStore& store) {
  // The whole store is kept so that Edited returns the fields this form does not edit unchanged.
  store_ = store;
  for (int i = 0; i < kMacroCount; ++i) {
    // setText replaces any unapplied typing left from the last time the form was shown.
    macroEdits_[i]->setText(QString::fromStdString(store.Macros[i]));
    if (i > 0) nameEdits_[i]->setText(QString::fromStdString(store.ButtonNames[i]));
  }
}

MacroStore MacrosForm::Edited() const {
  // Starting from the filled copy means only the macro texts and button names 1 and up change.
  MacroStore edited = store_;
  for (int i = 0; i < kMacroCount; ++i) {
    edited.Macros[i] = macroEdits_[i]->text().toStdString();
    if (i > 0) edited.ButtonNames[i] = nameEdits_[i]->text().toStdString();
  }
  return edited;
}

void MacrosForm::Apply() {
  store_ = Edited();
  emit Applied(store_);
}

void MacrosForm::HideAsNormalWindow() {
  // The window hides first; changing the flag on a hidden window does not show it again.
  hide();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void MacrosForm::closeEvent(QCloseEvent* event) {
  HideAsNormalWindow();
  event->accept();  // hidden already; accepting keeps a close of all windows going
}

// Overriding reject means a rejection, such as Esc, only hides, like Cancel: nothing is applied
// and QDialog::reject does not run.
void MacrosForm::reject() {
  HideAsNormalWindow();
}

}  // namespace velmora
