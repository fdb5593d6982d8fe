/*
 * Builds the about dialog as one column of centred labels: the product name in enlarged bold, the
 * version, a description, either a manual link or a notice that no manual was found, the home page
 * link, and an OK button that accepts the dialog. LinkLabel hands every activated link to the
 * desktop, so the mouse and the keyboard open links the same way.
 */
#include "ui/about_box.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

AboutBox::AboutBox(const QString& manualPath, QWidget* parent) : QDialog(parent) {
  setObjectName("About");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);

  auto* product = new QLabel("Velmora", this);
  product->setObjectName("ProductName");
  QFont big = product->font();
  big.setBold(true);
  // A font set in pixels reports a point size of -1, so only the pixel size can be scaled; 8/5 is
  // the same 1.6 factor in integers, e.g. 10 px becomes 16 px.
  if (big.pointSizeF() > 0) {
    big.setPointSizeF(big.pointSizeF() * 1.6);
  } else {
    big.setPixelSize(big.pixelSize() * 8 / 5);  // a font given in pixels has no point size
  }
  product->setFont(big);
  layout->addWidget(product, 0, Qt::AlignHCenter);

  auto* version = new QLabel("Version " + Version(), this);
  version->setObjectName("Version");
  layout->addWidget(version, 0, Qt::AlignHCenter);

  auto* description = new QLabel("Text telephone and radio teletype terminal", this);
  description->setObjectName("Description");
  layout->addWidget(description, 0, Qt::AlignHCenter);

  if (manualPath.isEmpty()) {
    auto* missing = new QLabel("The manual is not installed beside the program.", this);
    missing->setObjectName("ManualLink");
    layout->addWidget(missing, 0, Qt::AlignHCenter);
  } else {
    const QString url = QUrl::fromLocalFile(manualPath).toString(QUrl::FullyEncoded);
    layout->addWidget(
        LinkLabel("ManualLink", QString("<a href=\"%1\">User manual</a>").arg(url), "User manual"), 0,
        Qt::AlignHCenter);
  }
  // Both %1 take the same escaped address, so it is shown and linked identically.
  layout->addWidget(LinkLabel("HomePageLink",
                              QString("<a href=\"%1\">%1</a>").arg(HomePage().toHtmlEscaped()), "Home page"),
                    0, Qt::AlignHCenter);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setObjectName("OKButton");
  ok->setText("OK");
  ok->setAccessibleName("OK");
  // As the default button, Enter closes the dialog even when a link label has focus.
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  ok->setFocus();
}

QString AboutBox::Version() {
  return QStringLiteral(VELMORA_VERSION);
}

QString AboutBox::HomePage() {
  return QStringLiteral(VELMORA_HOME_PAGE);
}

// A label whose link the desktop opens, reachable with Tab and opened with Enter as well as by the mouse.
QLabel* AboutBox::LinkLabel(const QString& objectName, const QString& html, const QString& accessibleName) {
  auto* label = new QLabel(html, this);
  label->setObjectName(objectName);
  label->setAccessibleName(accessibleName);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With external links left to QLabel, linkActivated would not be emitted; the lambda below opens
  // the link instead.
  label->setOpenExternalLinks(false);
  connect(label, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

}  // namespace velmora
