// The spectrum and oscillogram strips rendered offscreen: the scales, where bins and values land, the
// markers, the squelch line, the centre row, the hold and the rebuild of the spectrum image.
#include <QSignalSpy>
#include <QtTest>
#include <array>
#include <cmath>
#include <set>

#include "ui/fft_box_view.h"
#include "ui/oscillogram_view.h"
#include "ui/strip_scale.h"

using namespace velmora;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

// What the strip shows on screen now.
QImage Shown(QWidget& view) {
  return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Columns of `row` in `colour`.
std::set<int> ColumnsIn(const QImage& image, int row, const QColor& colour) {
  std::set<int> columns;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, row) == colour) columns.insert(x);
  return columns;
}

// Rows of `column` in `colour`.
std::set<int> RowsIn(const QImage& image, int column, const QColor& colour) {
  std::set<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixelColor(column, y) == colour) rows.insert(y);
  return rows;
}

int CountOf(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

std::set<int> Range(int first, int last) {
  std::set<int> values;
  for (int v = first; v <= last; ++v) values.insert(v);
  return values;
}

// A spectrum frame over arrays the test owns; markers off the strip and the squelch off unless a test asks.
struct SpectrumFixture {
  std::array<double, 2048> smooth{};
  std::array<double, 2048> peak{};
  SpectrumFrame frame{
      .smooth = smooth, .peak = peak, .lowerBin = -1000, .upperBin = -1000, .squelchOn = false};
};

struct OscFixture {
  std::array<double, 2048> ring{};
  OscillogramFrame frame{.ring = ring, .writeIndex = 10};
};

}  // namespace

class StripViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void levelToRow_data();
  void levelToRow();
  void squelchControlPlacesLineByPercent();
  void binsLandAcrossTheStrip_data();
  void binsLandAcrossTheStrip();
  void levelsAtZeroAndAboveOne();
  void peakTraceUnderSmoothTrace();
  void markersOnlyWithinTheStrip();
  void dtmfModeDrawsTheEightBinsInstead();
  void squelchLineOnAndOff();
  void spectrumImageRebuildsWhenDirtyOrResized();
  void heldPaintLeavesThePicture();
  void backgroundsAreStoredColours();
  void oscillogramShowsTheValuesBeforeTheNewest();
  void oscillogramRows();
  void oscillogramCutsOffRowH();
  void oscillogramHiddenOrHeldIsNotPainted();
  void pressOnEitherStripEmitsPressed();
};

void StripViewsTest::levelToRow_data() {
  QTest::addColumn<double>("level");
  QTest::addColumn<int>("rows");
  QTest::addColumn<bool>("logarithmic");
  QTest::addColumn<int>("expected");
  const double inf = std::numeric_limits<double>::infinity();
  // Linear: h - trunc(min(h v, h)), h = rows - 1.
  QTest::newRow("linear 0 on the bottom") << 0.0 << 50 << false << 49;
  QTest::newRow("linear 1 on the top") << 1.0 << 50 << false << 0;
  QTest::newRow("linear above 1 clipped") << 7.5 << 50 << false << 0;
  QTest::newRow("linear infinity clipped") << inf << 50 << false << 0;
  QTest::newRow("linear half") << 0.5 << 51 << false << 25;
  QTest::newRow("linear truncates") << 0.999 << 50 << false << 1;  // 49 - trunc(48.951)
  // Logarithmic: trunc(-ln(v / 2) h / 8.058), cut to 0..h.
  QTest::newRow("log 0 on the bottom") << 0.0 << 50 << true << 49;
  QTest::newRow("log at the floor") << 2e-8 << 50 << true << 49;
  QTest::newRow("log 2 on the top") << 2.0 << 50 << true << 0;
  QTest::newRow("log above 2 cut") << 40.0 << 50 << true << 0;
  QTest::newRow("log infinity cut") << inf << 50 << true << 0;
  QTest::newRow("log 2/e") << 2.0 / std::exp(1.0) << 50 << true << 6;  // trunc(49 / 8.058) = trunc(6.081)
  QTest::newRow("log 0.001") << 0.001 << 50 << true << 46;             // trunc(7.6009 x 6.081) = 46
  QTest::newRow("log below the span") << 1e-4 << 50 << true << 49;
  QTest::newRow("one row high") << 0.3 << 1 << true << 0;
  QTest::newRow("negative counts as 0") << -1.0 << 50 << false << 49;
  QTest::newRow("not a number counts as 0") << std::nan("") << 50 << true << 49;
}

void StripViewsTest::levelToRow() {
  QFETCH(double, level);
  QFETCH(int, rows);
  QFETCH(bool, logarithmic);
  QFETCH(int, expected);
  QCOMPARE(LevelToRow(level, rows, logarithmic), expected);
}

// The squelch control's level, 2 exp(-(100 - position) x 0.0806), lies about (100 - position) per cent of the
// strip below the top: the two scales were chosen to agree.
void StripViewsTest::squelchControlPlacesLineByPercent() {
  for (int position = 1; position <= 99; ++position) {
    const double level = 2.0 * std::exp(-(100 - position) * 0.08058017727639001);
    const int row = LevelToRow(level, 101, true);
    QVERIFY2(std::abs(row - (100 - position)) <= 1,
             qPrintable(QString("position %1: row %2").arg(position).arg(row)));
  }
}

void StripViewsTest::binsLandAcrossTheStrip_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("bin");
  QTest::addColumn<int>("x");  // -1: not on the strip
  QTest::newRow("503: first bin at 0") << 503 << 55 << 0;
  QTest::newRow("503: last bin at 502") << 503 << 557 << 502;
  QTest::newRow("603: centred, first at 50") << 603 << 55 << 50;
  QTest::newRow("603: last at 552") << 603 << 557 << 552;
  QTest::newRow("403: middle bins only, 105 at 0") << 403 << 105 << 0;
  QTest::newRow("403: 55 cut off") << 403 << 55 << -1;
  QTest::newRow("403: 507 at 402") << 403 << 507 << 402;
  QTest::newRow("403: 508 cut off") << 403 << 508 << -1;
  QTest::newRow("502: x0 truncates toward zero") << 502 << 55 << 0;
}

// A single bin at full level is a spike: the only point of the trace on the top row.
void StripViewsTest::binsLandAcrossTheStrip() {
  QFETCH(int, width);
  QFETCH(int, bin);
  QFETCH(int, x);
  SpectrumFixture f;
  f.smooth[bin] = 1.0;
  f.frame.logarithmic = false;
  SpectrumView view;
  view.resize(width, 50);
  view.PaintNow(f.frame);
  const std::set<int> expected = x < 0 ? std::set<int>{} : std::set<int>{x};
  QCOMPARE(ColumnsIn(Shown(view), 0, kBlue), expected);
}

void StripViewsTest::levelsAtZeroAndAboveOne() {
  SpectrumFixture f;
  SpectrumView view;
  view.resize(503, 50);
  view.PaintNow(f.frame);  // all zero, logarithmic
  QImage shown = Shown(view);
  QCOMPARE(ColumnsIn(shown, 49, kBlue), Range(0, 502));
  QCOMPARE(CountOf(shown, kBlue), 503);

  f.smooth.fill(3.0);
  f.frame.logarithmic = false;
  view.PaintNow(f.frame);
  shown = Shown(view);
  QCOMPARE(ColumnsIn(shown, 0, kBlue), Range(0, 502));
  QCOMPARE(CountOf(shown, kBlue), 503);
}

void StripViewsTest::peakTraceUnderSmoothTrace() {
  SpectrumFixture f;
  f.frame.logarithmic = false;
  f.smooth.fill(0.5);
  f.peak.fill(0.5);
  f.peak[300] = 1.0;  // x = 245
  SpectrumView view;
  view.resize(503, 50);
  view.PaintNow(f.frame);
  const QImage shown = Shown(view);
  QCOMPARE(shown.pixelColor(245, 0), kGreen);  // the peak rises above the smoothed trace
  QCOMPARE(shown.pixelColor(100, 25), kBlue);  // where both lie, the smoothed trace is on top
  QCOMPARE(ColumnsIn(shown, 0, kGreen), std::set<int>{245});
}

void StripViewsTest::markersOnlyWithinTheStrip() {
  // Width 60: x0 = trunc(-443 / 2) = -221, so bin b is at x = b - 276.
  const std::array<std::pair<int, int>, 4> markers{{{275, -1}, {276, 0}, {335, 59}, {336, -1}}};
  for (auto [bin, x] : markers) {
    SpectrumFixture f;
    f.frame.lowerBin = bin;
    SpectrumView view;
    view.resize(60, 50);
    view.PaintNow(f.frame);
    const QImage shown = Shown(view);
    if (x < 0) {
      QVERIFY2(CountOf(shown, kRed) == 0, qPrintable(QString("bin %1").arg(bin)));
    } else {
      QCOMPARE(RowsIn(shown, x, kRed), Range(0, 49));  // bottom edge to top
      QCOMPARE(CountOf(shown, kRed), 50);
    }
  }
}

void StripViewsTest::dtmfModeDrawsTheEightBinsInstead() {
  SpectrumFixture f;
  f.frame.lowerBin = 260;
  f.frame.upperBin = 334;
  f.frame.dtmfBins = {129, 143, 158, 175, 225, 248, 274, 303};
  SpectrumView view;
  view.resize(503, 50);

  view.PaintNow(f.frame);
  QCOMPARE(ColumnsIn(Shown(view), 10, kRed), (std::set<int>{205, 279}));

  f.frame.dtmfMode = true;
  view.PaintNow(f.frame);
  QCOMPARE(ColumnsIn(Shown(view), 10, kRed), (std::set<int>{74, 88, 103, 120, 170, 193, 219, 248}));
}

void StripViewsTest::squelchLineOnAndOff() {
  SpectrumFixture f;
  f.frame.squelchLevel = 2.0 * std::exp(-60 * 0.08058017727639001);  // position 40
  SpectrumView view;
  view.resize(540, 50);
  view.PaintNow(f.frame);
  QCOMPARE(CountOf(Shown(view), kRed), 0);

  f.frame.squelchOn = true;
  view.PaintNow(f.frame);
  const int row = LevelToRow(f.frame.squelchLevel, 50, true);
  QVERIFY(row > 20 && row < 40);
  const QImage shown = Shown(view);
  QCOMPARE(ColumnsIn(shown, row, kRed), Range(0, 539));  // the whole width, not just the bins
  QCOMPARE(CountOf(shown, kRed), 540);

  f.frame.logarithmic = false;
  f.frame.squelchLevel = 1.5;
  view.PaintNow(f.frame);
  QCOMPARE(ColumnsIn(Shown(view), 0, kRed), Range(0, 539));
}

void StripViewsTest::spectrumImageRebuildsWhenDirtyOrResized() {
  SpectrumFixture f;
  SpectrumView view;
  view.resize(503, 50);
  QCOMPARE(view.PaintNow(f.frame), SpectrumView::Paint::Rebuilt);  // the first paint
  QCOMPARE(view.PaintNow(f.frame), SpectrumView::Paint::Painted);
  f.frame.geometryDirty = true;  // a mode change
  QCOMPARE(view.PaintNow(f.frame), SpectrumView::Paint::Rebuilt);
  f.frame.geometryDirty = false;
  view.resize(503, 80);
  QCOMPARE(view.PaintNow(f.frame), SpectrumView::Paint::Rebuilt);
  QCOMPARE(ColumnsIn(Shown(view), 79, kBlue), Range(0, 502));  // the new height's bottom row
  view.resize(600, 80);
  QCOMPARE(view.PaintNow(f.frame), SpectrumView::Paint::Rebuilt);
  QCOMPARE(ColumnsIn(Shown(view), 79, kBlue), Range(48, 550));  // now centred
}

void StripViewsTest::heldPaintLeavesThePicture() {
  SpectrumFixture f;
  f.frame.lowerBin = 260;
  SpectrumView spectrum;
  spectrum.resize(503, 50);
  spectrum.PaintNow(f.frame);
  const QImage before = Shown(spectrum);
  SpectrumFrame held = f.frame;
  held.drawHold = 400;
  held.lowerBin = 300;
  held.geometryDirty = true;
  QCOMPARE(spectrum.PaintNow(held), SpectrumView::Paint::Skipped);
  QCOMPARE(Shown(spectrum), before);
  held.drawHold = 0;  // the hold ended: the next paint shows the new values at once
  QCOMPARE(spectrum.PaintNow(held), SpectrumView::Paint::Rebuilt);
  QCOMPARE(ColumnsIn(Shown(spectrum), 10, kRed), std::set<int>{245});
}

void StripViewsTest::backgroundsAreStoredColours() {
  SpectrumFixture f;
  f.frame.background = 0x00FF8000;  // blue 255, green 128, red 0
  SpectrumView spectrum;
  spectrum.resize(503, 50);
  spectrum.PaintNow(f.frame);
  QCOMPARE(Shown(spectrum).pixelColor(10, 10), QColor(0, 128, 255));

  OscFixture o;
  o.frame.background = -2147483643;  // the desktop's window colour
  OscillogramView osc;
  osc.resize(100, 40);
  osc.PaintNow(o.frame);
  QCOMPARE(Shown(osc).pixelColor(50, 5), osc.palette().color(QPalette::Base));
}

// The trace is the W - 1 values ending just before the newest one, oldest at the left, across the ring's end.
void StripViewsTest::oscillogramShowsTheValuesBeforeTheNewest() {
  OscFixture o;
  o.frame.writeIndex = 10;
  const int w = 100;
  o.ring[(10 - w + 1) & 2047] = 2.0;  // the oldest shown: x = 0, on the top row
  o.ring[9] = 2.0;                    // the last shown: x = W - 2
  o.ring[10] = 2.0;                   // the newest: not shown
  OscillogramView view;
  view.resize(w, 40);
  QVERIFY(view.PaintNow(o.frame));
  const QImage shown = Shown(view);
  QCOMPARE(ColumnsIn(shown, 0, kGreen), (std::set<int>{0, 98}));
  QCOMPARE(RowsIn(shown, 99, kGreen), std::set<int>{});
}

void StripViewsTest::oscillogramRows() {
  OscFixture o;
  o.frame.logarithmic = false;
  o.ring.fill(-0.5);     // linear: H - LevelToRow(0.5, 20) = 41 - 10
  o.ring[2047] = -5e-8;  // x = 0 (writeIndex 10, W = 12: the oldest shown is 2047); near zero: centre row
  o.ring[0] = 5e-8;      // x = 1
  o.frame.writeIndex = 10;
  OscillogramView view;
  view.resize(12, 41);  // c = trunc(41 / 2) = 20
  view.PaintNow(o.frame);
  const QImage shown = Shown(view);
  QCOMPARE(shown.pixelColor(0, 20), kGreen);  // the centre line starts at x = 1
  QCOMPARE(shown.pixelColor(1, 20), kRed);
  QCOMPARE(ColumnsIn(shown, 20, kRed), Range(1, 11));
  for (int x = 2; x <= 10; ++x) QCOMPARE(RowsIn(shown, x, kGreen), std::set<int>{31});  // 41 - 10
  QCOMPARE(RowsIn(shown, 11, kGreen), std::set<int>{});  // the newest value is not drawn
}

// The strongest negative values lie on row H, one below the strip: cut off, not drawn on the last row.
void StripViewsTest::oscillogramCutsOffRowH() {
  OscFixture o;
  o.ring.fill(-2.0);
  OscillogramView view;
  view.resize(100, 40);
  view.PaintNow(o.frame);
  QImage shown = Shown(view);
  QCOMPARE(CountOf(shown, kGreen), 0);
  QCOMPARE(ColumnsIn(shown, 20, kRed), Range(1, 99));

  o.ring.fill(2.0);  // the strongest positive values are on the top row
  view.PaintNow(o.frame);
  QCOMPARE(ColumnsIn(Shown(view), 0, kGreen), Range(0, 98));
}

void StripViewsTest::oscillogramHiddenOrHeldIsNotPainted() {
  OscFixture o;
  OscillogramView view;
  view.resize(100, 40);
  QVERIFY(view.PaintNow(o.frame));
  const QImage before = Shown(view);
  o.ring.fill(2.0);
  OscillogramFrame hidden = o.frame;
  hidden.show = false;
  QVERIFY(!view.PaintNow(hidden));
  OscillogramFrame held = o.frame;
  held.drawHold = 1;
  QVERIFY(!view.PaintNow(held));
  QCOMPARE(Shown(view), before);
  QVERIFY(view.PaintNow(o.frame));
  QVERIFY(Shown(view) != before);
}

void StripViewsTest::pressOnEitherStripEmitsPressed() {
  SpectrumView spectrum;
  OscillogramView osc;
  for (QWidget* strip : std::initializer_list<QWidget*>{&spectrum, &osc}) {
    strip->resize(200, 40);
    QSignalSpy pressed(strip, SIGNAL(Pressed()));
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(strip, Qt::RightButton, {}, QPoint(20, 10));
    QCOMPARE(pressed.count(), 2);  // presses, of any button; releases do nothing
  }
  QCOMPARE(spectrum.objectName(), QString("FFTBox"));
  QCOMPARE(osc.objectName(), QString("PaintBox1"));
  QVERIFY(!spectrum.accessibleName().isEmpty() && !osc.accessibleName().isEmpty());
}

QTEST_MAIN(StripViewsTest)
#include "strip_views_test.moc"
