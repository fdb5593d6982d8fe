#include "ui/win_colour.h"

namespace velmora {

namespace {

// System colour indexes (the low byte of a negative value) and the palette role that plays their part here.
QPalette::ColorRole RoleOfSystemColour(int index) {
  switch (index) {
    case 5:  // window background
      return QPalette::Base;
    case 13:  // selection background
      return QPalette::Highlight;
    case 14:  // selected text
      return QPalette::HighlightedText;
    case 15:  // button face
      return QPalette::Button;
    case 18:  // button text
      return QPalette::ButtonText;
    default:  // 8, window text, and anything this program does not know
      return QPalette::WindowText;
  }
}

}  // namespace

QColor ColourFromWindows(int value, const QPalette& palette) {
  if (value < 0) return palette.color(QPalette::Active, RoleOfSystemColour(value & 0xFF));
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int WindowsFromColour(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

}  // namespace velmora
