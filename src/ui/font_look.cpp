/*
 * Converts fonts between the stored records and QFont. Sizes go through the 96-dpi relation
 * between points and negative pixel heights, and the style bits map one to one onto bold, italic,
 * underline and strike-out.
 */
#include "ui/font_look.h"

#include <QFontInfo>
#include <cmath>

namespace velmora {

namespace {

constexpr int kPointsPerInch = 72;
constexpr int kFixedPitch = 2;
constexpr int kDefaultPitch = 0;

int PixelHeightOf(int points) {
  // Rounds half up and negates: 12 pt gives 12 * 96 / 72 = 16, so -16.
  return -static_cast<int>(std::floor(points * double{kStoredFontDpi} / kPointsPerInch + 0.5));
}

}  // namespace

QFont QFontFromSettings(const FontSettings& font) {
  QFont result(QString::fromStdString(font.Name));
  result.setStyleHint(font.Pitch == kFixedPitch ? QFont::TypeWriter : QFont::SansSerif);
  if (font.Size > 0) {
    result.setPointSize(font.Size);
  } else if (font.Height != 0) {
    result.setPixelSize(std::abs(font.Height));
  }
  result.setBold(font.Has(kFontBold));
  result.setItalic(font.Has(kFontItalic));
  result.setUnderline(font.Has(kFontUnderline));
  result.setStrikeOut(font.Has(kFontStrikeOut));
  result.setFixedPitch(font.Pitch == kFixedPitch);
  return result;
}

FontSettings FontSettingsFromQFont(const QFont& font, const FontSettings& before) {
  FontSettings result = before;
  result.Name = font.family().toStdString();
  const double points =
      font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * double{kPointsPerInch} / kStoredFontDpi;
  result.Size = static_cast<int>(std::floor(points + 0.5));
  result.Height = PixelHeightOf(result.Size);
  result.Style = (font.bold() ? kFontBold : 0) | (font.italic() ? kFontItalic : 0) |
                 (font.underline() ? kFontUnderline : 0) | (font.strikeOut() ? kFontStrikeOut : 0);
  // QFontInfo tells whether the face actually drawn is fixed-pitch, even when the request did not
  // say so.
  if (font.fixedPitch() || QFontInfo(font).fixedPitch()) {
    result.Pitch = kFixedPitch;
  } else if (before.Pitch == kFixedPitch) {
    result.Pitch = kDefaultPitch;
  }
  return result;
}

}  // namespace velmora
