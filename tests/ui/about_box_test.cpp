// The about box: the product and the build's version, the two links opened through the desktop (with the
// mouse or from the keyboard), the missing manual, and OK.
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "ui/about_box.h"

using namespace velmora;

// Stands in for the desktop: records the addresses it is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    for (const char* scheme : {"file", "https", "http"})
      QDesktopServices::setUrlHandler(scheme, &desktop_, "Open");
    desktop_.opened.clear();
  }
  void cleanup() {
    for (const char* scheme : {"file", "https", "http"}) QDesktopServices::unsetUrlHandler(scheme);
  }

  void showsProductAndProjectVersion() {
    QFile lists(QStringLiteral(VELMORA_SOURCE_DIR) + "/CMakeLists.txt");
    QVERIFY(lists.open(QIODevice::ReadOnly));
    const auto match = QRegularExpression(R"(project\(Velmora VERSION ([0-9.]+))").match(lists.readAll());
    QVERIFY(match.hasMatch());
    AboutBox box("/opt/velmora/share/doc/velmora/manual/index.html");
    QCOMPARE(box.findChild<QLabel*>("ProductName")->text(), QString("Velmora"));
    QCOMPARE(box.findChild<QLabel*>("Version")->text(), "Version " + match.captured(1));
    QCOMPARE(box.objectName(), QString("About"));
  }

  void linksOpenThroughTheDesktop() {
    AboutBox box("/opt/vel mora/manual/index.html");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* manual = box.findChild<QLabel*>("ManualLink");
    auto* home = box.findChild<QLabel*>("HomePageLink");
    QVERIFY(manual && home);
    QVERIFY(!manual->accessibleName().isEmpty() && !home->accessibleName().isEmpty());
    // From the keyboard: the link takes the focus with Tab and opens with Enter.
    manual->setFocus();
    QTest::keyClick(manual, Qt::Key_Tab);
    QTest::keyClick(manual, Qt::Key_Return);
    QTRY_COMPARE(desktop_.opened.size(), 1);
    QCOMPARE(desktop_.opened[0], QUrl::fromLocalFile("/opt/vel mora/manual/index.html"));
    // With the mouse: the home page link's text is all link.
    const QPoint middle = home->rect().center();
    QTest::mouseClick(home, Qt::LeftButton, {}, middle);
    QTRY_COMPARE(desktop_.opened.size(), 2);
    QCOMPARE(desktop_.opened[1], QUrl(AboutBox::HomePage()));
  }

  void missingManualIsSaidNotLinked() {
    AboutBox box("");
    auto* manual = box.findChild<QLabel*>("ManualLink");
    QVERIFY(manual);
    QVERIFY(!manual->text().contains("href"));
    QVERIFY(manual->text().contains("manual"));
  }

  void okCloses() {
    AboutBox box("");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* ok = box.findChild<QPushButton*>("OKButton");
    QVERIFY(ok);
    QCOMPARE(ok->text(), QString("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());

    AboutBox again("");  // Enter closes too: OK is the default button
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTest::keyClick(&again, Qt::Key_Return);
    QVERIFY(!again.isVisible());
  }

 private:
  UrlRecorder desktop_;
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
