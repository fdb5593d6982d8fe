// Stored colours and fonts as Qt draws them and back: the byte order of 0x00BBGGRR, the system colours
// following the palette, and fonts keeping what the settings file says through a round trip.
#include <QtTest>

#include "ui/font_look.h"
#include "ui/win_colour.h"

namespace velmora {

class LookConversionTest : public QObject {
  Q_OBJECT

 private slots:
  void plainColours_data();
  void plainColours();
  void systemColoursFollowThePalette();
  void fontsRoundTrip_data();
  void fontsRoundTrip();
  void fontDialogAnswerBecomesStoredFont();
};

void LookConversionTest::plainColours_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<QColor>("colour");
  QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
  QTest::newRow("grey") << 8421504 << QColor(128, 128, 128);
  QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0);
  QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255);
  QTest::newRow("mixed") << 0x563412 << QColor(0x12, 0x34, 0x56);
}

void LookConversionTest::plainColours() {
  QFETCH(int, stored);
  QFETCH(QColor, colour);
  QCOMPARE(ColourFromWindows(stored, QPalette()), colour);
  QCOMPARE(WindowsFromColour(colour), stored);
}

void LookConversionTest::systemColoursFollowThePalette() {
  QPalette palette;
  palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
  palette.setColor(QPalette::Base, QColor(4, 5, 6));
  QCOMPARE(ColourFromWindows(kColorWindowText, palette), QColor(1, 2, 3));
  QCOMPARE(ColourFromWindows(kColorWindow, palette), QColor(4, 5, 6));
  palette.setColor(QPalette::Base, QColor(7, 8, 9));
  QCOMPARE(ColourFromWindows(kColorWindow, palette), QColor(7, 8, 9));
}

void LookConversionTest::fontsRoundTrip_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("pitch");
  QTest::newRow("pane default, bold 10 pt") << "MS Sans Serif" << 10 << kFontBold << 0;
  QTest::newRow("sent pane, 9 pt") << "MS Sans Serif" << 9 << 0 << 0;
  QTest::newRow("every style bit") << "DejaVu Serif" << 12 << kFontStyleMask << 1;
  QTest::newRow("fixed pitch") << "DejaVu Sans Mono" << 11 << kFontItalic << 2;
}

// FontSettings -> QFont -> FontSettings keeps name, size, style and pitch, and gives the height the file's
// defaults pair with the size (10 pt -13, 9 pt -12).
void LookConversionTest::fontsRoundTrip() {
  QFETCH(QString, name);
  QFETCH(int, size);
  QFETCH(int, style);
  QFETCH(int, pitch);
  const FontSettings stored{.Name = name.toStdString(),
                            .CharSet = 204,
                            .Color = 0x123456,
                            .Height = -static_cast<int>(size * 96.0 / 72 + 0.5),
                            .Pitch = pitch,
                            .Size = size,
                            .Style = style};
  const QFont font = QFontFromSettings(stored);
  QCOMPARE(font.family(), name);
  QCOMPARE(font.pointSize(), size);
  QCOMPARE(font.bold(), (style & kFontBold) != 0);
  QCOMPARE(font.strikeOut(), (style & kFontStrikeOut) != 0);
  QCOMPARE(FontSettingsFromQFont(font, stored), stored);
}

void LookConversionTest::fontDialogAnswerBecomesStoredFont() {
  const FontSettings before{.CharSet = 204, .Color = 0x00FF00, .Pitch = 2};
  QFont chosen(QStringLiteral("DejaVu Sans"));
  chosen.setPointSize(8);
  chosen.setUnderline(true);
  const FontSettings after = FontSettingsFromQFont(chosen, before);
  QCOMPARE(after.Name, std::string("DejaVu Sans"));
  QCOMPARE(after.Size, 8);
  QCOMPARE(after.Height, -11);
  QCOMPARE(after.Style, kFontUnderline);
  QCOMPARE(after.Pitch, 0);  // no longer fixed
  QCOMPARE(after.CharSet, 204);
  QCOMPARE(after.Color, 0x00FF00);
  // A size in pixels only (a font a style sheet made) comes back in points.
  QFont pixels(QStringLiteral("DejaVu Sans"));
  pixels.setPixelSize(16);
  QCOMPARE(FontSettingsFromQFont(pixels, before).Size, 12);
}

}  // namespace velmora

QTEST_MAIN(velmora::LookConversionTest)
#include "look_conversion_test.moc"
