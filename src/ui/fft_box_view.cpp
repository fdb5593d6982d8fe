#include "ui/fft_box_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "ui/strip_colours.h"
#include "ui/strip_scale.h"
#include "ui/win_colour.h"

namespace velmora {

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
  setObjectName("FFTBox");
  setAccessibleName("Spectrum");
  setAccessibleDescription(
      "Spectrum of the received audio with the tone markers and the squelch level. Press to resume drawing.");
  setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
  setMinimumHeight(1);
  trace_.reserve(kStripBinCount);
}

SpectrumView::Paint SpectrumView::PaintNow(const SpectrumFrame& frame) {
  if (frame.drawHold != 0 || painting_) return Paint::Skipped;
  painting_ = true;
  const int w = width();
  const int h = height();
  const bool rebuild = frame.geometryDirty || w != cachedWidth_ || h != cachedHeight_;
  if (rebuild) {
    cachedWidth_ = w;
    cachedHeight_ = h;
    image_ = QImage(w + 2, h + 2, QImage::Format_RGB32);
  }
  const QPalette& pal = palette();
  background_ = ColourFromWindows(frame.background, pal);
  QPainter painter(&image_);
  painter.fillRect(0, 0, w, h, background_);
  painter.setPen(QPen(ColourFromWindows(kStripGreen, pal), 0));
  DrawTrace(painter, frame.peak, frame.logarithmic);
  painter.setPen(QPen(ColourFromWindows(kStripBlue, pal), 0));
  DrawTrace(painter, frame.smooth, frame.logarithmic);
  painter.setPen(QPen(ColourFromWindows(kStripRed, pal), 0));
  if (frame.squelchOn) {
    const int y = LevelToRow(frame.squelchLevel, h, frame.logarithmic);
    painter.drawLine(0, y, w, y);
  }
  if (frame.dtmfMode) {
    for (const int bin : frame.dtmfBins) DrawMarker(painter, bin);
  } else {
    DrawMarker(painter, frame.lowerBin);
    DrawMarker(painter, frame.upperBin);
  }
  painter.end();
  update();  // the finished image goes on screen in one copy (paintEvent)
  painting_ = false;
  return rebuild ? Paint::Rebuilt : Paint::Painted;
}

// One connected line: all 503 bins centred when the strip is wider, else the middle W bins.
void SpectrumView::DrawTrace(QPainter& painter, std::span<const double, 2048> values, bool logarithmic) {
  const int x0 = SpectrumLeftEdge(cachedWidth_);
  trace_.clear();
  if (x0 > 0) {
    for (int i = 0; i < kStripBinCount; ++i)
      trace_.append(QPoint(x0 + i, LevelToRow(values[kStripFirstBin + i], cachedHeight_, logarithmic)));
  } else {
    for (int x = 0; x < cachedWidth_; ++x)
      trace_.append(QPoint(x, LevelToRow(values[kStripFirstBin - x0 + x], cachedHeight_, logarithmic)));
  }
  painter.drawPolyline(trace_);
}

// A red line from the bottom edge to the top at the bin's column, when that column is on the strip.
void SpectrumView::DrawMarker(QPainter& painter, int bin) {
  const int x = SpectrumBinX(bin, cachedWidth_);
  if (x >= 0 && x < cachedWidth_) painter.drawLine(x, cachedHeight_, x, 0);
}

void SpectrumView::paintEvent(QPaintEvent* event) {
  // Until the first paint, and beside the last image after the strip grew, it shows the last background.
  const QRect shown = image_.isNull() ? QRect() : QRect(0, 0, cachedWidth_, cachedHeight_);
  QPainter painter(this);
  for (const QRect& rest : QRegion(event->rect()).subtracted(shown)) painter.fillRect(rest, background_);
  if (!shown.isEmpty()) painter.drawImage(QPoint(0, 0), image_, shown);
}

void SpectrumView::mousePressEvent(QMouseEvent* event) {
  emit Pressed();
  event->accept();
}

}  // namespace velmora
