// The oscillogram strip `PaintBox1`: the demodulator's output (or the DTMF detector's level) over the last
// W - 1 values of the oscillogram ring, oldest at the left, around a red centre line. The window calls
// PaintNow when its timer finds new values (the status's oscillogramDue); the view draws into an off-screen
// image the size of the strip and shows it at once. It keeps no values of the engine between paints and
// changes none: a mouse press only emits Pressed, which the window routes to the engine (it ends DrawHold).
// Main thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QWidget>
#include <span>

namespace velmora {

// What one oscillogram paint reads; the ring is the engine's and need only live through the call.
struct OscillogramFrame {
  std::span<const double, 2048> ring;  // `OscRing`
  int writeIndex = 0;                  // `OscWriteIndex`: the newest value
  bool show = true;                    // `OscShow`: when off the strip is never painted
  bool logarithmic = true;             // `LogarithmicOscillogram`
  int background = 16777215;           // `OscBackground`, a stored colour value
  int drawHold = 0;                    // `DrawHold`: nothing is painted while it is non-zero
};

class OscillogramView : public QWidget {
  Q_OBJECT
 public:
  explicit OscillogramView(QWidget* parent = nullptr);

  // False when nothing was painted (hidden by OscShow, held, a paint already under way, or no pixels).
  bool PaintNow(const OscillogramFrame& frame);
  QSize sizeHint() const override { return {kDesignWidth, kDesignHeight}; }

 signals:
  // Any mouse button went down on the strip.
  void Pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  static constexpr int kDesignWidth = 532;  // the main window's design width
  static constexpr int kDesignHeight = 40;

  QImage image_;                   // the size of the strip at the last paint
  QColor background_ = Qt::white;  // the last paint's, for what the image does not cover
  QPolygon trace_;                 // kept between paints so a paint allocates nothing at the same width
  bool painting_ = false;
};

}  // namespace velmora
