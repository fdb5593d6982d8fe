/*
 * Reads the engine's spectrum, band plan, DTMF bins, settings and run flags, together with the
 * window's appearance, into value frames for the two views, then paints them and updates the
 * engine flags that depend on the paint.
 */
#include "ui/strip_frames.h"

#include "core/settings.h"

namespace velmora {

// dtmfMode is true only when the settings' Mode maps to Mode::Dtmf. geometryDirty tells the view
// to rebuild its image rather than only redraw the traces.
SpectrumFrame SpectrumFrameOf(Engine& engine, const Appearance& appearance) {
  const Spectrum& spectrum = engine.receive().spectrum();
  const Settings& settings = engine.settings();
  return SpectrumFrame{
      .smooth = spectrum.SpectrumSmooth,
      .peak = spectrum.SpectrumPeak,
      .lowerBin = engine.plan().LowerBin,
      .upperBin = engine.plan().UpperBin,
      .dtmfBins = engine.receive().dtmf().DtmfBins(),
      .dtmfMode = ModeOf(settings.Mode) == Mode::Dtmf,
      .squelchOn = settings.IsSquelch,
      .squelchLevel = spectrum.SquelchLevel(),
      .logarithmic = appearance.View.LogarithmicSpectrum,
      .background = appearance.FFTBackground,
      .drawHold = engine.run().DrawHold,
      .geometryDirty = engine.run().SpectrumGeometryDirty,
  };
}

OscillogramFrame OscillogramFrameOf(Engine& engine, const Appearance& appearance) {
  const OscRing& osc = engine.osc();
  return OscillogramFrame{
      .ring = osc.Values,
      .writeIndex = osc.OscWriteIndex,
      .show = appearance.View.OscShow,
      .logarithmic = appearance.View.LogarithmicOscillogram,
      .background = appearance.OscBackground,
      .drawHold = engine.run().DrawHold,
  };
}

void PaintSpectrum(SpectrumView& view, Engine& engine, const Appearance& appearance) {
  // Only a paint that reports Rebuilt clears the flag; any other result leaves it set, so the
  // rebuild is tried again on the next spectrum.
  if (view.PaintNow(SpectrumFrameOf(engine, appearance)) == SpectrumView::Paint::Rebuilt)
    engine.run().SpectrumGeometryDirty = false;
}

void PaintOscillogramIfDue(OscillogramView& view, Engine& engine, const Appearance& appearance,
                           const EngineStatus& status) {
  // When nothing is due, no frame is built and the engine is not told anything.
  if (!status.oscillogramDue) return;
  view.PaintNow(OscillogramFrameOf(engine, appearance));
  engine.MarkOscillogramShown();
}

}  // namespace velmora
