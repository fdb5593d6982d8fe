// Colours as the settings file stores them (32-bit values 0x00BBGGRR held as signed integers, the desktop's
// system colours negative: 0x80000000 | index) and as Qt draws them. Every widget that shows or edits a
// stored colour converts through this pair, so a system colour follows the desktop's palette. Main thread.
#pragma once

#include <QColor>
#include <QPalette>

namespace velmora {

// A stored colour value as a colour of `palette`: the system window-text colour (-2147483640) is WindowText,
// the window colour (-2147483643) is Base; the other system colours the file may hold map to their nearest
// palette role, and an unknown one to WindowText.
QColor ColourFromWindows(int value, const QPalette& palette);

// The stored value of a plain colour: red in the low byte, blue in the third; alpha is dropped.
int WindowsFromColour(const QColor& colour);

}  // namespace velmora
