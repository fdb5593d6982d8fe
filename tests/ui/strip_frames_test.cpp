// The strips fed from a running engine, as the window feeds them: a teletype recording and a dialled key pass
// through the receive chain, then the spectrum and the oscillogram are painted from the engine's values.
// Checks that the right arrays, bins, flags and settings reach the views, and what the paint hands back to
// the engine (the geometry flag, the oscillogram shown). Saves the pictures in the build folder.
#include <QDir>
#include <QPainter>
#include <QtTest>
#include <cstdint>
#include <set>
#include <vector>

#include "app/engine_driver.h"
#include "ui/strip_frames.h"
#include "ui/strip_scale.h"

using namespace velmora;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);

QImage Shown(QWidget& view) {
  return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::set<int> ColumnsIn(const QImage& image, int row, const QColor& colour) {
  std::set<int> columns;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, row) == colour) columns.insert(x);
  return columns;
}

// The top-most row of `colour` in a column, or the image height when there is none.
int TopRowIn(const QImage& image, int column, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    if (image.pixelColor(column, y) == colour) return y;
  return image.height();
}

// `samples` with white noise about 50 dB under full scale added (a fixed sequence), through the receive
// chain block by block, as the capture path hands them on.
void Receive(Engine& engine, const std::vector<int16_t>& samples) {
  uint32_t seed = 12345;
  std::vector<int16_t> block(ReceiveChain::kBlockSize);
  for (size_t start = 0; start + block.size() <= samples.size(); start += block.size()) {
    for (size_t i = 0; i < block.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 24) - 128;  // -128..127
      block[i] = static_cast<int16_t>(std::clamp(samples[start + i] + noise, -32768, 32767));
    }
    engine.receive().ProcessReceiveBlock(block.data(), false);
  }
}

void Save(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(VELMORA_BUILD_DIR) + "/screenshots";
  QDir().mkpath(folder);
  QVERIFY(image.save(folder + "/" + name));
}

// Both strips one above the other, as the window shows them.
QImage Together(QWidget& spectrum, QWidget& oscillogram) {
  const QImage top = Shown(spectrum);
  const QImage bottom = Shown(oscillogram);
  QImage both(std::max(top.width(), bottom.width()), top.height() + 4 + bottom.height(),
              QImage::Format_RGB32);
  both.fill(QColor(200, 200, 200));
  QPainter painter(&both);
  painter.drawImage(0, 0, top);
  painter.drawImage(0, top.height() + 4, bottom);
  return both;
}

}  // namespace

class StripFramesTest : public QObject {
  Q_OBJECT

 private slots:
  void teletypeRecording();
  void dtmfModeAfterAModeChange();
  void hiddenOscillogramStillTakesItsValues();
};

void StripFramesTest::teletypeRecording() {
  EngineDriver driver;
  Engine& engine = driver.engine();
  Appearance appearance;
  SpectrumView spectrum;
  spectrum.resize(532, 60);  // wider than the 503 bins: x = bin - 55 + 14
  OscillogramView oscillogram;
  oscillogram.resize(532, 40);

  Receive(engine, TransmitTextToSamples(engine.settings(), "RYRYRYRYRY CQ CQ DE VELMORA RYRYRYRYRY"));
  QVERIFY(engine.run().SpectrumGeometryDirty);  // set at start
  PaintSpectrum(spectrum, engine, appearance);
  QVERIFY(!engine.run().SpectrumGeometryDirty);  // the first paint rebuilt the image

  const QImage shown = Shown(spectrum);
  const int lowerX = SpectrumBinX(engine.plan().LowerBin, 532);
  const int upperX = SpectrumBinX(engine.plan().UpperBin, 532);
  QCOMPARE(lowerX, 260 - 55 + 14);
  QCOMPARE(ColumnsIn(shown, 1, kRed), (std::set<int>{lowerX, upperX}));
  // The squelch line (on by default) where the engine's level puts it.
  const int squelchRow = LevelToRow(engine.receive().spectrum().SquelchLevel(), 60, true);
  QVERIFY(ColumnsIn(shown, squelchRow, kRed).size() > 500);
  // Both tones stand far above the noise around 500 Hz (bin 93); markers cover the tone columns, so the
  // trace is read one column beside them.
  const int noiseTop = TopRowIn(shown, SpectrumBinX(93, 532), kBlue);
  for (const int x : {lowerX + 1, upperX + 1}) {
    const int tone = TopRowIn(shown, x, kBlue);
    QVERIFY2(tone + 20 < noiseTop, qPrintable(QString("tone row %1, noise row %2").arg(tone).arg(noiseTop)));
  }

  // New values wait for the timer: before its tick the status does not call for a paint.
  QVERIFY(engine.osc().OscNewData);
  const QImage blank = Shown(oscillogram);
  PaintOscillogramIfDue(oscillogram, engine, appearance, engine.Status());
  QCOMPARE(Shown(oscillogram), blank);
  QVERIFY(engine.osc().OscNewData);
  driver.RunFor(EngineDriver::kTickMs);
  PaintOscillogramIfDue(oscillogram, engine, appearance, engine.Status());
  QVERIFY(!engine.osc().OscNewData);
  QVERIFY(!engine.Status().oscillogramDue);
  // The discriminator swings to both sides of the centre row while the tones alternate.
  const QImage osc = Shown(oscillogram);
  int above = 0, below = 0;
  for (int x = 0; x < osc.width(); ++x) {
    for (int y = 0; y < osc.height(); ++y) {
      if (osc.pixelColor(x, y) != kGreen) continue;
      above += y < 20;
      below += y > 20;
    }
  }
  QVERIFY2(above > 100 && below > 100, qPrintable(QString("above %1, below %2").arg(above).arg(below)));
  Save(Together(spectrum, oscillogram), "strips-teletype.png");
}

void StripFramesTest::dtmfModeAfterAModeChange() {
  EngineDriver driver;
  Engine& engine = driver.engine();
  Appearance appearance;
  SpectrumView spectrum;
  spectrum.resize(532, 60);
  OscillogramView oscillogram;
  oscillogram.resize(532, 40);
  PaintSpectrum(spectrum, engine, appearance);
  QVERIFY(!engine.run().SpectrumGeometryDirty);

  QVERIFY(engine.SetMode(Mode::Dtmf));
  QVERIFY(engine.run().SpectrumGeometryDirty);
  engine.SetMenuOpen(true);  // a menu held the paint: nothing drawn, the rebuild still owed
  const QImage before = Shown(spectrum);
  PaintSpectrum(spectrum, engine, appearance);
  QCOMPARE(Shown(spectrum), before);
  QVERIFY(engine.run().SpectrumGeometryDirty);

  engine.SetMenuOpen(false);
  Receive(engine, TransmitDialToSamples(engine.settings(), "5"));
  PaintSpectrum(spectrum, engine, appearance);
  QVERIFY(!engine.run().SpectrumGeometryDirty);
  std::set<int> dtmfColumns;
  for (const int bin : engine.receive().dtmf().DtmfBins()) dtmfColumns.insert(SpectrumBinX(bin, 532));
  QCOMPARE(dtmfColumns.size(), size_t{8});
  QCOMPARE(ColumnsIn(Shown(spectrum), 1, kRed), dtmfColumns);  // and no FSK markers

  driver.RunFor(EngineDriver::kTickMs);
  PaintOscillogramIfDue(oscillogram, engine, appearance, engine.Status());
  Save(Together(spectrum, oscillogram), "strips-dtmf.png");
}

void StripFramesTest::hiddenOscillogramStillTakesItsValues() {
  EngineDriver driver;
  Engine& engine = driver.engine();
  Appearance appearance;
  appearance.View.OscShow = false;
  OscillogramView oscillogram;
  oscillogram.resize(200, 40);
  const QImage before = Shown(oscillogram);
  Receive(engine, TransmitTextToSamples(engine.settings(), "RYRY"));
  driver.RunFor(EngineDriver::kTickMs);
  QVERIFY(engine.Status().oscillogramDue);
  PaintOscillogramIfDue(oscillogram, engine, appearance, engine.Status());
  QCOMPARE(Shown(oscillogram), before);
  QVERIFY(!engine.osc().OscNewData);  // as the timer clears it whether or not the strip drew
}

QTEST_MAIN(StripFramesTest)
#include "strip_frames_test.moc"
