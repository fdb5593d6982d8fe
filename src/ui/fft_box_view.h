// The spectrum strip `FFTBox`: the smoothed and peak-hold spectrum of the received audio (bins 55..557), the
// tone markers and the squelch line. The window calls PaintNow with the values of the moment whenever the
// engine reports a spectrum ready (WM_VIEWS_REPAINT); the view draws them into an off-screen image and shows
// that image in one step, so the strip never flickers. It holds no values of the engine between paints and
// changes none: a mouse press only emits Pressed, which the window routes to the engine (it ends DrawHold).
// Main thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QWidget>
#include <array>
#include <span>

namespace velmora {

// What one spectrum paint reads; the arrays are the engine's and need only live through the call.
struct SpectrumFrame {
  std::span<const double, 2048> smooth;  // `SpectrumSmooth`, by bin
  std::span<const double, 2048> peak;    // `SpectrumPeak`, by bin
  int lowerBin = 260;                    // `LowerBin`, `UpperBin`: the FSK markers
  int upperBin = 334;
  std::array<int, 8> dtmfBins{};  // `DtmfBins`: the markers in DTMF mode
  bool dtmfMode = false;
  bool squelchOn = true;  // `IsSquelch`: the squelch line is drawn
  double squelchLevel = 0.0;
  bool logarithmic = true;     // `LogarithmicSpectrum`
  int background = 16777215;   // `FFTBackground`, a stored colour value (0x00BBGGRR or a system colour)
  int drawHold = 0;            // `DrawHold`: nothing is painted while it is non-zero
  bool geometryDirty = false;  // `SpectrumGeometryDirty`: rebuild the image even at the same size
};

class SpectrumView : public QWidget {
  Q_OBJECT
 public:
  enum class Paint {
    Skipped,  // held (DrawHold) or a paint already under way: nothing changed
    Painted,
    Rebuilt,  // painted into a new image: the caller clears `SpectrumGeometryDirty`
  };

  explicit SpectrumView(QWidget* parent = nullptr);

  Paint PaintNow(const SpectrumFrame& frame);
  QSize sizeHint() const override { return {kDesignWidth, kDesignHeight}; }

 signals:
  // Any mouse button went down on the strip.
  void Pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  static constexpr int kDesignWidth = 532;  // the main window's design width
  static constexpr int kDesignHeight = 50;
  static constexpr int kUnknownSize = 9999;  // no image yet: the first paint always rebuilds

  void DrawTrace(QPainter& painter, std::span<const double, 2048> values, bool logarithmic);
  void DrawMarker(QPainter& painter, int bin);

  QImage image_;  // (W + 2) x (H + 2); the strip shows its (0, 0)-(W, H) part
  int cachedWidth_ = kUnknownSize;
  int cachedHeight_ = kUnknownSize;
  QColor background_ = Qt::white;  // the last paint's, for what the image does not cover
  QPolygon trace_;                 // kept between paints so a paint allocates nothing
  bool painting_ = false;
};

}  // namespace velmora
