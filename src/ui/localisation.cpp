/*
 * Sets the captions of main-window and setup-dialog components from a localisation INI file,
 * finding each component by its object name. LocaliseMainForm and LocaliseSetupForm load the file.
 * Only when it was read do they pass their section and key list to LocaliseComponents. That
 * function finds every object under the root that bears a key's name and hands it to SetCaption,
 * which picks the caption property by the object's type. On the setup form, accessible names are
 * renewed afterwards from the relabelled labels.
 */
#include "ui/localisation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <iterator>

#include "core/ini_file.h"
#include "ui/setup_form.h"
#include "ui/widget_names.h"

namespace velmora {

namespace {

constexpr const char* kMainFormKeys[] = {
    "File1",
    "ClearBuffer1",
    "SaveBuffer1",
    "OpenBufferinN1",
    "OpenCaptureFile1",
    "CloseCaptureFile1",
    "SendTextFile1",
    "DecodeFromFile1",
    "Exit",
    "Setup1",
    "Mode1",
    "RTTY1",
    "ASCII71",
    "ASCII81",
    "DTMF1",
    "Speed1",
    "N45Baud1",
    "N48Baud1",
    "N50Baud1",
    "EditMacroses1",
    "Help1",
    "HelpContents1",
    "About1",
};

// The dialog's original 44 keys, then those of the "Receiver" page, which came later.
constexpr const char* kSetupFormKeys[] = {
    "TabSheet1",
    "Label8",
    "Label5",
    "DuplexCardBox",
    "TabSheet2",
    "EngCharsetButton",
    "RussianCharsetButton",
    "SwedishCharsetButton",
    "WholeWordBox",
    "UosBox",
    "UseNilAsBsBox",
    "TabSheet3",
    "ShowOcsBox",
    "ShowEditBox",
    "LogSpecBox",
    "LogOscBox",
    "ShowSentBox",
    "Label9",
    "TabSheet4",
    "Label10",
    "Label11",
    "Label12",
    "Label13",
    "Label14",
    "Label16",
    "Label15",
    "Label22",
    "Label21",
    "Label23",
    "RxFontButton",
    "RxBackButton",
    "SentFontButton",
    "SentBackButton",
    "TxFontButton",
    "TxSentFontButton",
    "TxBackButton",
    "SpecBackButton",
    "OscBackButton",
    "SetMacroFontButton",
    "SampleMacroButton",
    "SetupOK",
    "SetupApply",
    "SetupSave",
    "SetupCancel",
    "TabSheet6",
    "GroupBox2",
    "TrackingReceiverButton",
    "ClassicReceiverButton",
    "Label24",
    "GroupBox3",
    "DtmfNormButton",
    "DtmfClassicButton",
    "Label25",
};

// The tab widget that shows `page` as one of its pages, if any.
QTabWidget* TabWidgetOf(QWidget& page) {
  // A tab page's direct parent is the tab widget's internal stack, so the walk goes up through the
  // ancestors. indexOf confirms that the widget is a page of that tab widget, not a widget nested
  // deeper.
  for (QWidget* up = page.parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(up); tabs != nullptr && tabs->indexOf(&page) >= 0) return tabs;
  }
  return nullptr;
}

// Reads the file once; false when there is none to read.
bool LoadMessages(const std::string& path, IniFile& file) {
  // Any other file state, a missing file among them, counts as nothing to read.
  return file.Load(path) == IniFile::FileState::kRead;
}

}  // namespace

std::span<const char* const> MainFormKeys() {
  return kMainFormKeys;
}

std::span<const char* const> SetupFormKeys() {
  return kSetupFormKeys;
}

bool SetCaption(QObject& component, const QString& caption) {
  // QMenu, buttons, labels and group boxes are all QWidgets, so they are tested before the generic
  // tab-page case.
  if (auto* action = qobject_cast<QAction*>(&component)) {
    action->setText(caption);
  } else if (auto* menu = qobject_cast<QMenu*>(&component)) {
    menu->setTitle(caption);
    // For a menu, the accessible name is set as well, from CaptionWithoutAccelerators of the
    // caption.
    menu->setAccessibleName(CaptionWithoutAccelerators(caption));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&component)) {
    button->setText(caption);
  } else if (auto* label = qobject_cast<QLabel*>(&component)) {
    label->setText(caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(&component)) {
    group->setTitle(caption);
  } else if (auto* page = qobject_cast<QWidget*>(&component);
             page != nullptr && TabWidgetOf(*page) != nullptr) {
    QTabWidget* tabs = TabWidgetOf(*page);
    tabs->setTabText(tabs->indexOf(page), caption);
  } else {
    // Any other object, including a widget that is not a tab page, keeps its text.
    return false;
  }
  return true;
}

void LocaliseComponents(QWidget& root, const IniFile& file, std::string_view section,
                        std::span<const char* const> keys) {
  for (const char* key : keys) {
    // A missing key yields the empty default and is skipped just like an empty value.
    const std::string value = file.ReadString(section, key, "");
    if (value.empty()) continue;
    const QString caption = QString::fromStdString(value);
    // findChildren searches recursively and returns every object with that name, so one key can
    // caption several objects. SetCaption's result is ignored, so a named object without a caption
    // is passed over.
    for (QObject* component : root.findChildren<QObject*>(QString::fromLatin1(key)))
      SetCaption(*component, caption);
  }
}

void LocaliseMainForm(QWidget& mainWindow, const std::string& path) {
  IniFile file;
  // Each call uses a fresh IniFile. When the file cannot be read, the window keeps its built-in
  // texts.
  if (!LoadMessages(path, file)) return;
  LocaliseComponents(mainWindow, file, kMainFormSection, MainFormKeys());
}

void LocaliseSetupForm(SetupForm& form, const std::string& path) {
  IniFile file;
  if (!LoadMessages(path, file)) return;
  LocaliseComponents(form, file, kSetupFormSection, SetupFormKeys());
  // This runs after the captions are set, so the controls' names come from the new label texts.
  NameControlsByTheirLabels(form);
}

}  // namespace velmora
