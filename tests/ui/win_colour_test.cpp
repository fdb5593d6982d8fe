// Stored colour values (0x00BBGGRR, the two system colours) to colours and back.
#include <QtTest>

#include "ui/win_colour.h"

using namespace velmora;

// Table-driven checks of ColourFromWindows and WindowsFromColour, each row pairing a stored
// integer with the colour it must give.
class WinColourTest : public QObject {
  Q_OBJECT

 private slots:
  void fromStoredValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red in the low byte") << 255 << QColor(255, 0, 0);
    // 16711680 is 0xFF0000, so the third byte is set and the colour is pure blue.
    QTest::newRow("blue in the high byte") << 16711680 << QColor(0, 0, 255);
    QTest::newRow("green") << 32768 << QColor(0, 128, 0);
    QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
    QTest::newRow("grey of sent text") << 8421504 << QColor(128, 128, 128);
    QTest::newRow("mixed") << 0x00123456 << QColor(0x56, 0x34, 0x12);
    // 0x01000080 keeps only its low byte 0x80 as red; the bit above 24 has no effect.
    QTest::newRow("bits above 24 ignored") << 0x01000080 << QColor(0x80, 0, 0);
  }
  void fromStoredValue() {
    QFETCH(int, value);
    QFETCH(QColor, colour);
    QCOMPARE(ColourFromWindows(value, QPalette()), colour);
    // The way back is checked only for rows with no bits above the low 24, because those bits were
    // ignored on the way in.
    if ((value & ~0xFFFFFF) == 0) QCOMPARE(WindowsFromColour(colour), value);
  }

  void systemColoursFollowThePalette() {
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(250, 251, 252));
    // Both negative values take their colour from the palette passed in: one gives WindowText, the
    // other Base.
    QCOMPARE(ColourFromWindows(-2147483640, palette), QColor(1, 2, 3));
    QCOMPARE(ColourFromWindows(-2147483643, palette), QColor(250, 251, 252));
  }

  void alphaAndOtherSpecsAreDropped() {
    // Alpha 40 is dropped, leaving red 10, green 20 and blue 30 packed into the low three bytes.
    QCOMPARE(WindowsFromColour(QColor(10, 20, 30, 40)), 10 | 20 << 8 | 30 << 16);
    // HSV 240, 255, 255 is pure blue, so it converts like RGB blue to 0xFF0000.
    QCOMPARE(WindowsFromColour(QColor::fromHsv(240, 255, 255)), 16711680);
  }
};

QTEST_MAIN(WinColourTest)
#include "win_colour_test.moc"
