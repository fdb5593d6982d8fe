// Fonts as the settings file describes them (FontSettings: face, character set, colour, height in pixels,
// pitch, size in points, style bits) and as Qt draws them. The setup dialog shows its samples through
// QFontFromSettings and turns what the font dialog returns back into FontSettings, keeping what Qt's font
// dialog does not choose (the character set and the colour). Main thread.
#pragma once

#include <QFont>

#include "core/settings_file.h"

namespace velmora {

// The screen resolution the stored heights assume: Height = -Size * 96 / 72, rounded (10 pt is -13 pixels,
// 8 pt is -11), the relation every default in the settings file follows.
inline constexpr int kStoredFontDpi = 96;

// The face (a face the desktop lacks falls back to its sans-serif or, for a fixed pitch, typewriter face),
// the size in points (the stored size decides; a non-positive size takes the pixel height instead), bold,
// italic, underline, strike-out and fixed pitch.
QFont QFontFromSettings(const FontSettings& font);

// `font` as FontSettings: face, size in points, the pixel height it implies, style bits and pitch (2 for a
// fixed-pitch font, otherwise the earlier pitch unless that was fixed); the character set and the colour
// come from `before`.
FontSettings FontSettingsFromQFont(const QFont& font, const FontSettings& before);

}  // namespace velmora
