#include "ui/setup_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "core/ini_file.h"
#include "platform/serial_port.h"
#include "ui/localisation.h"
#include "ui/look_page.h"
#include "ui/setup_controls.h"
#include "ui/widget_names.h"

namespace velmora {

namespace {

constexpr int kNominal11 = 1;  // decimator of the 11025 Hz nominal rate
constexpr int kNominal48 = 4;  // decimator of the 48000 Hz nominal rate
constexpr int kItem48 = 1;     // NominalFreqBox item of 48000 Hz; the other two mean 11025 Hz
constexpr int kDefaultExchangeSpeed = 9600;

// The rate edits' pattern "00000.00".
QString FormatRate(double hz) {
  return QString::asprintf("%08.2f", hz);
}

// The rate parse rule: a decimal comma counts as a point; no number at all gives 0.
double ParseRate(const QString& text) {
  QString point = text;
  point.replace(u',', u'.');
  return ParseProfileDouble(point.toStdString()).value_or(0.0);
}

// The speed text read as a whole integer; anything else gives 9600.
int ParseExchangeSpeed(const QString& text) {
  bool ok = false;
  const int speed = text.trimmed().toInt(&ok);
  return ok ? speed : kDefaultExchangeSpeed;
}

int DeviceOf(const QComboBox* list) {
  return std::max(list->currentIndex(), 0) - 1;  // no selection counts as "DEFAULT"
}

}  // namespace

SetupForm::SetupForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Controls>()) {
  setObjectName(QStringLiteral("SetupForm"));
  setWindowTitle(QStringLiteral("Setup"));
  setModal(false);
  BuildPages();
  BuildButtons();
  NameControlsByTheirLabels(*this);
  ui_->speed->lineEdit()->setAccessibleName(ui_->speed->accessibleName());
  connect(ui_->nominal, &QComboBox::currentIndexChanged, this, &SetupForm::NominalFreqBoxChange);
  connect(ui_->ok, &QPushButton::clicked, this, &SetupForm::SetupOKClick);
  connect(ui_->apply, &QPushButton::clicked, this, &SetupForm::SetupApplyClick);
  connect(ui_->save, &QPushButton::clicked, this, &SetupForm::SetupSaveClick);
  connect(ui_->cancel, &QPushButton::clicked, this, &SetupForm::SetupCancelClick);
  ui_->interfacePage->installEventFilter(this);
}

SetupForm::~SetupForm() = default;

void SetupForm::Open(const SetupValues& values, const SetupLists& lists) {
  emit DrawHoldRequested(kDrawHoldTicks);
  Fill(values, lists);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  raise();
  activateWindow();
}

void SetupForm::Fill(const SetupValues& values, const SetupLists& lists) {
  lastValues_ = values;
  const Settings& s = values.settings;
  auto& c = *ui_;
  FillDevices(c.inCard, lists.inputDevices, s.SoundCardNumber);
  FillDevices(c.outCard, lists.outputDevices, s.OutSoundCardNumber);
  FillRates(s);
  c.duplex->setChecked(s.UseDuplex);
  (s.TtyAlphabet == kAlphabetRussian   ? c.russian
   : s.TtyAlphabet == kAlphabetSwedish ? c.swedish
                                       : c.english)
      ->setChecked(true);
  c.unshiftOnSpace->setChecked(s.UnshiftOnSpace);
  c.nilAsBackspace->setChecked(s.NilAsBackspace);
  c.wholeWord->setChecked(s.WordMode);
  c.unshiftOnSilence->setChecked(s.UnshiftOnSilence);
  const ViewOptions& view = values.appearance.View;
  c.showOscillogram->setChecked(view.OscShow);
  c.showEditFields->setChecked(view.EditFieldsShow);
  c.logOscillogram->setChecked(view.LogarithmicOscillogram);
  c.logSpectrum->setChecked(view.LogarithmicSpectrum);
  c.showSent->setChecked(s.ShowSentInRx);
  c.macroRows->setCurrentIndex(std::clamp(values.macroRows, 0, kMaxMacroRows));
  lookPage_->Fill(values.appearance, s.SentColor);
  FillExchangePorts(lists.exchangePorts);
  const int port = s.ExchangePortNumber;
  c.port->setCurrentIndex(port >= 1 && port <= kExchangePorts ? port : 0);
  c.speed->setEditText(QString::number(s.ExchangeSpeed));
  c.channel->setCurrentIndex(s.ExCanal >= 1 && s.ExCanal <= kExchangeChannels ? s.ExCanal : 0);
  (s.Receiver == kReceiverClassic ? c.classicReceiver : c.trackingReceiver)->setChecked(true);
  (s.UseDtmfNormDetector ? c.normDtmf : c.classicDtmf)->setChecked(true);
}

// "DEFAULT" (the system's default device, -1), then "n  name" for at most kMaxDevices devices; the setting's
// item is selected, and none when the device is not in the list.
void SetupForm::FillDevices(QComboBox* box, const std::vector<std::string>& names, int device) {
  box->clear();
  box->addItem(QStringLiteral("DEFAULT"));
  const int count = std::min(static_cast<int>(names.size()), kMaxDevices);
  for (int n = 0; n < count; ++n) {
    box->addItem(QString::number(n) + QStringLiteral("  ") + QString::fromStdString(names[n]));
  }
  box->setCurrentIndex(device == -1 ? 0 : device >= 0 && device < count ? device + 1 : -1);
}

void SetupForm::FillRates(const Settings& settings) {
  const QSignalBlocker quiet(ui_->nominal);
  if (DecimatorOf(settings) == kNominal48) {
    workingNominal_ = kNominal48;
    pair11_[0] = settings.SamplingFreq11;
    pair11_[1] = settings.TxSamplingFreq11;
    pair48_[0] = settings.SamplingFreq;
    pair48_[1] = settings.TxSamplingFreq;
    ui_->nominal->setCurrentIndex(kItem48);
  } else {
    workingNominal_ = kNominal11;
    pair11_[0] = settings.SamplingFreq;
    pair11_[1] = settings.TxSamplingFreq;
    pair48_[0] = settings.SamplingFreq48;
    pair48_[1] = settings.TxSamplingFreq48;
    ui_->nominal->setCurrentIndex(0);
  }
  ShowPair(settings.SamplingFreq, settings.TxSamplingFreq);
}

// "NONE", then COM1..COM15, each with the device it stands for on this machine.
void SetupForm::FillExchangePorts(const std::map<int, std::string>& ports) {
  ui_->port->clear();
  ui_->port->addItem(QStringLiteral("NONE"));
  for (int n = 1; n <= kExchangePorts; ++n) {
    ui_->port->addItem(
        QStringLiteral("COM%1  (%2)").arg(n).arg(QString::fromStdString(ExchangePortDevice(n, ports))));
  }
}

// The rate edits keep what was typed for the nominal rate left, and show the pair of the one chosen.
void SetupForm::NominalFreqBoxChange(int index) {
  double* left = workingNominal_ == kNominal48 ? pair48_ : pair11_;
  left[0] = ParseRate(ui_->inRate->text());
  left[1] = ParseRate(ui_->outRate->text());
  workingNominal_ = index == kItem48 ? kNominal48 : kNominal11;
  const double* chosen = workingNominal_ == kNominal48 ? pair48_ : pair11_;
  ShowPair(chosen[0], chosen[1]);
}

void SetupForm::ShowPair(double inputHz, double outputHz) {
  ui_->inRate->setText(FormatRate(inputHz));
  ui_->outRate->setText(FormatRate(outputHz));
}

double SetupForm::RateOf(const QLineEdit* edit, double fallback) const {
  const double hz = ParseRate(edit->text());
  return hz < kLowestRateHz ? fallback : hz;
}

SetupValues SetupForm::Edited(const SetupValues& running, bool* appearanceChanged) const {
  const auto& c = *ui_;
  const Settings& now = running.settings;
  SetupValues result = running;
  Settings& s = result.settings;

  // Devices and nominal rate.
  s.Decimator = c.nominal->currentIndex() == kItem48 ? kNominal48 : kNominal11;
  s.SoundCardNumber = DeviceOf(c.inCard);
  s.OutSoundCardNumber = DeviceOf(c.outCard);

  // Rates. A rate below 8000 Hz keeps the one in use; when the nominal rate changes, the one in use is the
  // stored calibration of the new nominal rate (the old rate would run the new rate's device a quarter or
  // four times off).
  const bool sameNominal = s.Decimator == DecimatorOf(now);
  const bool to48 = s.Decimator == kNominal48;
  const double inputHz = RateOf(c.inRate, sameNominal ? now.SamplingFreq
                                          : to48      ? now.SamplingFreq48
                                                      : now.SamplingFreq11);
  const double outputHz = RateOf(c.outRate, sameNominal ? now.TxSamplingFreq
                                            : to48      ? now.TxSamplingFreq48
                                                        : now.TxSamplingFreq11);
  if (!sameNominal || std::fabs(inputHz - now.SamplingFreq) > kRateToleranceHz ||
      std::fabs(outputHz - now.TxSamplingFreq) > kRateToleranceHz) {
    s.SamplingFreq = inputHz;
    s.TxSamplingFreq = outputHz;
    (to48 ? s.SamplingFreq48 : s.SamplingFreq11) = inputHz;
    (to48 ? s.TxSamplingFreq48 : s.TxSamplingFreq11) = outputHz;
  }

  // Duplex, text options, view options, macro-button rows.
  s.UseDuplex = c.duplex->isChecked();
  s.WordMode = c.wholeWord->isChecked();
  s.TtyAlphabet = c.russian->isChecked()   ? kAlphabetRussian
                  : c.swedish->isChecked() ? kAlphabetSwedish
                                           : kAlphabetEnglish;
  s.UnshiftOnSpace = c.unshiftOnSpace->isChecked();
  s.UnshiftOnSilence = c.unshiftOnSilence->isChecked();
  s.NilAsBackspace = c.nilAsBackspace->isChecked();
  ViewOptions& view = result.appearance.View;
  view.OscShow = c.showOscillogram->isChecked();
  view.EditFieldsShow = c.showEditFields->isChecked();
  view.LogarithmicOscillogram = c.logOscillogram->isChecked();
  view.LogarithmicSpectrum = c.logSpectrum->isChecked();
  s.ShowSentInRx = c.showSent->isChecked();
  result.macroRows = c.macroRows->currentIndex();

  // Fonts and colours, only when a font or colour dialog was confirmed.
  const bool looks = lookPage_->Changed();
  if (looks) lookPage_->WriteLooks(result.appearance, s.SentColor);
  if (appearanceChanged != nullptr) *appearanceChanged = looks;

  // Exchange port and library channel.
  s.ExchangePortNumber = c.port->currentIndex();
  s.ExchangeSpeed = ParseExchangeSpeed(c.speed->currentText());
  s.ExCanal = c.channel->currentIndex();

  // Receiver choices.
  s.Receiver = c.classicReceiver->isChecked() ? kReceiverClassic : kReceiverTracking;
  s.UseDtmfNormDetector = c.normDtmf->isChecked();
  return result;
}

void SetupForm::Apply() {
  const SetupValues running = runningValues_ ? runningValues_() : lastValues_;
  bool looks = false;
  const SetupValues result = Edited(running, &looks);
  // A device list without a selection was taken as "DEFAULT", and now shows it.
  for (QComboBox* list : {ui_->inCard, ui_->outCard}) {
    if (list->currentIndex() < 0) list->setCurrentIndex(0);
  }
  lookPage_->ClearChanged();
  lastValues_ = result;
  emit Applied(result, looks);
}

void SetupForm::SetupOKClick() {
  Apply();
  HideAsNormalWindow();
}

void SetupForm::SetupApplyClick() {
  emit DrawHoldRequested(kDrawHoldTicks);
  Apply();
}

void SetupForm::SetupSaveClick() {
  emit DrawHoldRequested(kDrawHoldTicks);
  Apply();
  emit SaveRequested();
}

void SetupForm::SetupCancelClick() {
  HideAsNormalWindow();
}

void SetupForm::HideAsNormalWindow() {
  hide();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);  // a hidden window takes the change without showing
  emit DrawHoldRequested(0);
}

void SetupForm::closeEvent(QCloseEvent* event) {
  HideAsNormalWindow();
  event->accept();  // hidden already; accepting keeps a close of all windows going
}

void SetupForm::reject() {
  SetupCancelClick();
}

bool SetupForm::eventFilter(QObject* watched, QEvent* event) {
  // TabSheet1Show: the first showing of the first page localises the dialog, once in the run.
  if (watched == ui_->interfacePage && event->type() == QEvent::Show && !localised_) {
    localised_ = true;
    if (!messagesFile_.empty()) LocaliseSetupForm(*this, messagesFile_);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace velmora
