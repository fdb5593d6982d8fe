#include "ui/oscillogram_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "ui/strip_colours.h"
#include "ui/strip_scale.h"
#include "ui/win_colour.h"

namespace velmora {

namespace {
constexpr int kRingMask = 2047;  // the ring holds 2048 values
}

OscillogramView::OscillogramView(QWidget* parent) : QWidget(parent) {
  setObjectName("PaintBox1");
  setAccessibleName("Oscillogram");
  setAccessibleDescription("Output of the demodulator over the last moments. Press to resume drawing.");
  setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
  setMinimumHeight(1);
}

bool OscillogramView::PaintNow(const OscillogramFrame& frame) {
  const int w = width();
  const int h = height();
  if (!frame.show || frame.drawHold != 0 || painting_ || w < 1 || h < 1) return false;
  painting_ = true;
  if (image_.size() != QSize(w, h)) image_ = QImage(w, h, QImage::Format_RGB32);
  const QPalette& pal = palette();
  background_ = ColourFromWindows(frame.background, pal);
  QPainter painter(&image_);
  painter.fillRect(0, 0, w, h, background_);
  // The W - 1 values that end just before the newest one; rows below the strip (the strongest negative
  // values reach row H) are cut off by the image's edge.
  const int start = (frame.writeIndex - w + 1) & kRingMask;
  trace_.clear();
  for (int x = 0; x + 1 < w; ++x)
    trace_.append(QPoint(x, OscillogramRow(frame.ring[(start + x) & kRingMask], h, frame.logarithmic)));
  painter.setPen(QPen(ColourFromWindows(kStripGreen, pal), 0));
  painter.drawPolyline(trace_);
  const int c = h / 2;
  painter.setPen(QPen(ColourFromWindows(kStripRed, pal), 0));
  if (w > 1) painter.drawLine(1, c, w - 1, c);
  painter.end();
  repaint();  // on screen at once
  painting_ = false;
  return true;
}

void OscillogramView::paintEvent(QPaintEvent* event) {
  const QRect shown(QPoint(0, 0), image_.size());
  QPainter painter(this);
  for (const QRect& rest : QRegion(event->rect()).subtracted(shown)) painter.fillRect(rest, background_);
  if (!shown.isEmpty()) painter.drawImage(QPoint(0, 0), image_);
}

void OscillogramView::mousePressEvent(QMouseEvent* event) {
  emit Pressed();
  event->accept();
}

}  // namespace velmora
