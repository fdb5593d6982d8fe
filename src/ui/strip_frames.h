// The two strips fed from the engine: what the window calls when the engine reports a spectrum ready
// (EngineEvents::SpectrumReady) and after each timer tick (the status's oscillogramDue). Each reads the
// engine's values and the window's appearance settings into a frame, paints, and tells the engine what the
// paint consumed. Main thread.
#pragma once

#include "app/engine.h"
#include "core/settings_file.h"
#include "ui/fft_box_view.h"
#include "ui/oscillogram_view.h"

namespace velmora {

SpectrumFrame SpectrumFrameOf(Engine& engine, const Appearance& appearance);
OscillogramFrame OscillogramFrameOf(Engine& engine, const Appearance& appearance);

// A spectrum paint; a paint that rebuilt the image clears the engine's `SpectrumGeometryDirty`.
void PaintSpectrum(SpectrumView& view, Engine& engine, const Appearance& appearance);

// The timer's oscillogram duty: when `status` (read after Timer1Tick) says new values are due, paint them
// and mark them shown, whether or not the view drew (a hidden or held strip skips them, as the timer does).
void PaintOscillogramIfDue(OscillogramView& view, Engine& engine, const Appearance& appearance,
                           const EngineStatus& status);

}  // namespace velmora
