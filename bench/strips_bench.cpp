// Cost of one paint of the spectrum and the oscillogram strip (the off-screen image; the copy to the screen
// is the desktop's), at the window's design width and at a wide window. The spectrum is painted about 5.4
// times a second, the oscillogram at most 10 times. Runs on the offscreen platform unless told otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <array>
#include <cmath>

#include "ui/fft_box_view.h"
#include "ui/oscillogram_view.h"

namespace {

using velmora::OscillogramFrame;
using velmora::OscillogramView;
using velmora::SpectrumFrame;
using velmora::SpectrumView;

// A busy picture: every bin and value different, so no segment is skipped.
struct Values {
  std::array<double, 2048> smooth{}, peak{}, ring{};
  Values() {
    for (int i = 0; i < 2048; ++i) {
      smooth[i] = 0.01 + 0.5 * std::fabs(std::sin(i * 0.1));
      peak[i] = smooth[i] * 1.3;
      ring[i] = std::sin(i * 0.05);
    }
  }
};

void SpectrumPaint(benchmark::State& state) {
  Values values;
  SpectrumView view;
  view.resize(static_cast<int>(state.range(0)), 50);
  const SpectrumFrame frame{.smooth = values.smooth, .peak = values.peak};
  for (auto _ : state) view.PaintNow(frame);
}
BENCHMARK(SpectrumPaint)->Arg(532)->Arg(1200);

void OscillogramPaint(benchmark::State& state) {
  Values values;
  OscillogramView view;
  view.resize(static_cast<int>(state.range(0)), 40);
  OscillogramFrame frame{.ring = values.ring};
  for (auto _ : state) {
    frame.writeIndex = (frame.writeIndex + 7) & 2047;
    view.PaintNow(frame);
  }
}
BENCHMARK(OscillogramPaint)->Arg(532)->Arg(1200);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
