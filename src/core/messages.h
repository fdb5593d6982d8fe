// Private window messages of the main window. The numbers are fixed: other programs post WM_TX_ON and
// WM_TX_OFF.
#pragma once

namespace velmora {

inline constexpr int WM_SENT_ECHO = 0x8191;
inline constexpr int WM_TX_PUMP = 0x8192;
inline constexpr int WM_TX_OFF = 0x8193;
inline constexpr int WM_TX_ON = 0x8195;
inline constexpr int WM_VIEWS_REPAINT = 0x8198;
inline constexpr int WM_WAVEIN_DATA = 0x81F5;
inline constexpr int WM_WAVEOUT_DONE = 0x81F6;

}  // namespace velmora
