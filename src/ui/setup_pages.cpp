// The setup dialog's pages and buttons: controls with their component names and captions, laid out. What the
// controls do is in setup_form.cpp.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/look_page.h"
#include "ui/setup_controls.h"
#include "ui/setup_form.h"

namespace velmora {

namespace {

// Sets the object name from a Latin-1 literal and returns the same pointer with its own type, so a
// control can be made, named and stored in one expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The page is made without a parent; it gets one when BuildPages adds it to the tab widget, which
// then owns it.
QWidget* Page(const char* name) {
  return Named(new QWidget, name);
}

// A buddy makes the label's accelerator move focus to the control, and NameControlsByTheirLabels
// reads the buddy to give the control the label's caption as its accessible name. Captions are
// read as UTF-8, names as Latin-1.
QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy = nullptr) {
  auto* label = Named(new QLabel(QString::fromUtf8(caption), parent), name);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  return Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
  return Named(new QRadioButton(QString::fromUtf8(caption), parent), name);
}

// With no items the box starts empty and is filled later.
QComboBox* List(QWidget* parent, const char* name, const QStringList& items = {}) {
  auto* box = Named(new QComboBox(parent), name);
  box->addItems(items);
  return box;
}

// A label of several lines under a choice, saying what the choice means.
QLabel* Explanation(QWidget* parent, const char* name, const char* text) {
  auto* label = Label(parent, name, text);
  // Word wrap lets a long text break across lines within its group's width instead of widening the
  // whole page.
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The order of addTab sets the tab order, from Interface at index 0 to Receiver at index 5. This
// must run before BuildButtons, which puts ui_->pages into the form's layout.
void SetupForm::BuildPages() {
  ui_->pages = Named(new QTabWidget(this), "PageControl1");
  ui_->interfacePage = BuildInterfacePage();
  ui_->pages->addTab(ui_->interfacePage, QStringLiteral("Interface"));
  ui_->pages->addTab(BuildTextPage(), QStringLiteral("Text"));
  ui_->pages->addTab(BuildViewPage(), QStringLiteral("View"));
  lookPage_ = new LookPage;
  // The doubled ampersand shows one "&" in the tab caption rather than marking an accelerator.
  ui_->pages->addTab(lookPage_, QStringLiteral("Fonts && colors"));
  ui_->pages->addTab(BuildExchangePage(), QStringLiteral("Data Exchange"));
  ui_->pages->addTab(BuildReceiverPage(), QStringLiteral("Receiver"));
}

QWidget* SetupForm::BuildInterfacePage() {
  QWidget* page = Page("TabSheet1");
  // A short alias: every control built here is stored in ui_, where setup_form.cpp reaches it.
  auto& c = *ui_;
  c.inCard = List(page, "InCardNumBox");
  c.outCard = List(page, "OutCardNumBox");
  // The third, empty item counts as 11025 Hz.
  c.nominal = List(page, "NominalFreqBox", {"11025 Hz (Normal mode)", "48000 Hz (Skype mode)", ""});
  // The real rates are free text here; nothing on this page restricts what is typed.
  c.inRate = Named(new QLineEdit(page), "InSamplingRateEdit");
  c.outRate = Named(new QLineEdit(page), "OutSamplingRateEdit");
  c.duplex = Check(page, "DuplexCardBox", "Use duplex sound card");
  // Constructing the form layout on the page installs it as the page's layout; each addRow pairs a
  // label with its buddy control.
  auto* form = new QFormLayout(page);
  form->addRow(Label(page, "Label8", "Input soundcard number:", c.inCard), c.inCard);
  form->addRow(Label(page, "Label2", "Output soundcard number:", c.outCard), c.outCard);
  form->addRow(Label(page, "Label7", "Nominal sampling rate:", c.nominal), c.nominal);
  form->addRow(Label(page, "Label5", "Real input sampling rate:", c.inRate), c.inRate);
  form->addRow(Label(page, "Label6", "Real output sampling rate:", c.outRate), c.outRate);
  // A row with a single widget spans both columns, so the check box has no label of its own.
  form->addRow(c.duplex);
  return page;
}

QWidget* SetupForm::BuildTextPage() {
  QWidget* page = Page("TabSheet2");
  auto& c = *ui_;
  // The three radio buttons share this group box as parent, so Qt keeps them mutually exclusive
  // and only one charset can be checked.
  auto* alphabet = Named(new QGroupBox(QStringLiteral(" RTTY alphabet "), page), "GroupBox1");
  c.english = Radio(alphabet, "EngCharsetButton", "English charset");
  c.russian = Radio(alphabet, "RussianCharsetButton", "Russian  charset");
  c.swedish = Radio(alphabet, "SwedishCharsetButton", "Swedish Charset");
  // English is checked so that the group starts with one choice made.
  c.english->setChecked(true);
  auto* alphabetLayout = new QVBoxLayout(alphabet);
  for (QRadioButton* button : {c.english, c.russian, c.swedish}) alphabetLayout->addWidget(button);
  c.unshiftOnSpace = Check(page, "UosBox", "Unshift on space");
  c.nilAsBackspace = Check(page, "UseNilAsBsBox", "Use NIL as backspace");
  c.wholeWord = Check(page, "WholeWordBox", "Send whole word only");
  c.unshiftOnSilence = Check(page, "UnshiftOnSilBox", "Unshift on silence");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(alphabet);
  for (QCheckBox* box : {c.unshiftOnSpace, c.nilAsBackspace, c.wholeWord, c.unshiftOnSilence}) {
    layout->addWidget(box);
  }
  // The stretch takes the spare height, so the group and check boxes stay together at the top.
  layout->addStretch();
  return page;
}

QWidget* SetupForm::BuildViewPage() {
  QWidget* page = Page("TabSheet3");
  auto& c = *ui_;
  c.showOscillogram = Check(page, "ShowOcsBox", "Show oscillogram window");
  c.showEditFields = Check(page, "ShowEditBox", "Show edit fields");
  c.logOscillogram = Check(page, "LogOscBox", "Logarithmic oscillogram scale (Ctrl-Z)");
  c.logSpectrum = Check(page, "LogSpecBox", "Logarithmic spectrogram scale (Alt-Z)");
  c.showSent = Check(page, "ShowSentBox", "Show sent symbols in RX window");
  // The item index is the number of button rows: index 2 means two rows, and index 0 ("Hide")
  // means none.
  c.macroRows = List(page, "NumOfMacroBox", {"Hide", "1", "2", "3"});
  auto* layout = new QVBoxLayout(page);
  for (QCheckBox* box : {c.showOscillogram, c.showEditFields, c.logOscillogram, c.logSpectrum, c.showSent}) {
    layout->addWidget(box);
  }
  // The label, the box and a trailing stretch share one row, so the pair stays at the left instead
  // of spreading across the page.
  auto* rows = new QHBoxLayout;
  rows->addWidget(Label(page, "Label9", "Number of macros buttons rows:", c.macroRows));
  rows->addWidget(c.macroRows);
  rows->addStretch();
  layout->addLayout(rows);
  layout->addStretch();
  return page;
}

QWidget* SetupForm::BuildExchangePage() {
  QWidget* page = Page("TabSheet5");
  auto& c = *ui_;
  c.port = List(page, "DataExBox");  // filled with the devices on opening
  c.speed =
      List(page, "ExSpeedBox",
           {"110", "150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
  // Editable, so a speed that is not in the list can be typed; NoInsert keeps typed text out of
  // the items, so the list stays the twelve speeds above.
  c.speed->setEditable(true);
  c.speed->setInsertPolicy(QComboBox::NoInsert);
  // "NONE" takes index 0 and channels 1 to kExchangeChannels follow, so item index n is channel n.
  c.channel = List(page, "ExCanalBox", {"NONE"});
  for (int channel = 1; channel <= kExchangeChannels; ++channel) c.channel->addItem(QString::number(channel));
  auto* form = new QFormLayout(page);
  form->addRow(Label(page, "Label17", "Data exchange port:", c.port), c.port);
  form->addRow(Label(page, "Label18", "Data exch. speed:", c.speed), c.speed);
  form->addRow(Label(page, "Label19", "Exchange DLL channel:", c.channel), c.channel);
  return page;
}

// Receive options that came after the original dialog. A later option gets a group of its own here, with a
// line saying what it changes, and a field of Settings that Engine::ApplySettings takes.
QWidget* SetupForm::BuildReceiverPage() {
  QWidget* page = Page("TabSheet6");
  auto& c = *ui_;
  // No button in this group is checked here. Its two buttons are exclusive with each other only,
  // not with the DTMF buttons below, which have a group of their own.
  auto* receiver = Named(new QGroupBox(QStringLiteral("Teletype receiver"), page), "GroupBox2");
  c.trackingReceiver = Radio(receiver, "TrackingReceiverButton", "Tracking receiver");
  c.classicReceiver = Radio(receiver, "ClassicReceiverButton", "Classic receiver");
  auto* receiverLayout = new QVBoxLayout(receiver);
  receiverLayout->addWidget(c.trackingReceiver);
  receiverLayout->addWidget(c.classicReceiver);
  receiverLayout->addWidget(
      Explanation(receiver, "Label24",
                  "The tracking receiver follows tones and a speed a little off nominal "
                  "and prints nothing from noise or speech; the classic receiver prints "
                  "whatever has the shape of a character."));
  // A separate parent keeps the DTMF choice independent of the receiver choice above.
  auto* dtmf = Named(new QGroupBox(QStringLiteral("DTMF detector"), page), "GroupBox3");
  c.normDtmf = Radio(dtmf, "DtmfNormButton", "Detector that holds the telephone norms");
  c.classicDtmf = Radio(dtmf, "DtmfClassicButton", "Classic detector");
  auto* dtmfLayout = new QVBoxLayout(dtmf);
  dtmfLayout->addWidget(c.normDtmf);
  dtmfLayout->addWidget(c.classicDtmf);
  dtmfLayout->addWidget(
      Explanation(dtmf, "Label25",
                  "The detector that holds the norms takes only tone pairs of the right "
                  "frequency, level, twist and length, and prints no key on speech or music; "
                  "the classic detector is quicker on short tones but takes speech for keys."));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(receiver);
  layout->addWidget(dtmf);
  layout->addStretch();  // later options go above this
  return page;
}

// Uses c.pages, so BuildPages must have run first.
void SetupForm::BuildButtons() {
  auto& c = *ui_;
  c.ok = Named(new QPushButton(QStringLiteral("OK"), this), "SetupOK");
  c.apply = Named(new QPushButton(QStringLiteral("Apply"), this), "SetupApply");
  c.save = Named(new QPushButton(QStringLiteral("Save"), this), "SetupSave");
  c.cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "SetupCancel");
  auto* buttons = new QHBoxLayout;
  // The leading stretch pushes the four buttons to the right end of the row.
  buttons->addStretch();
  for (QPushButton* button : {c.ok, c.apply, c.save, c.cancel}) {
    // With auto-default off, none of the buttons becomes the default button when it takes focus,
    // so Return in a field does not press one of them.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  // Constructing this layout on the form makes it the top-level layout: the tabs above, the button
  // row below.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(c.pages);
  layout->addLayout(buttons);
}

}  // namespace velmora
