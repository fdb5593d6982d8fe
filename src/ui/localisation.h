// Interface texts in another language from the localisation file MESSAGES.INI (in the working directory):
// section "MainForm" holds the main window's menu captions, section "SetupForm" the setup dialog's, each
// keyed by the component's name (the objectName of the QAction, QMenu, page, label or button). The file is
// read with IniFile, so it is UTF-8, or Windows-1251 where a line is not valid UTF-8 (files of the old
// Russian versions). A value is used exactly as a caption, as Qt reads one: "&x" marks the accelerator x and
// "&&" shows "&". A missing file, section or key, or an empty value, leaves the built-in English text;
// nothing is reported. Each function runs once in the run (the main window's first showing, the setup
// dialog's first page's first showing); the caller keeps the once-only flag. Main thread.
#pragma once

#include <QString>
#include <span>
#include <string>
#include <string_view>

class QObject;
class QWidget;

namespace velmora {

class IniFile;
class SetupForm;

inline constexpr char kMessagesFileName[] = "MESSAGES.INI";
inline constexpr char kMainFormSection[] = "MainForm";
inline constexpr char kSetupFormSection[] = "SetupForm";

// The keys each function reads, in the order it reads them.
std::span<const char* const> MainFormKeys();
std::span<const char* const> SetupFormKeys();

// The main window's menu items (QActions or QMenus under `mainWindow` named File1, ClearBuffer1, ... Exit,
// ... About1) from section "MainForm" of the file at `path`.
void LocaliseMainForm(QWidget& mainWindow, const std::string& path);
// The setup dialog's pages, labels, check boxes, radio buttons and buttons from section "SetupForm"; the
// controls that their labels name for screen readers follow.
void LocaliseSetupForm(SetupForm& form, const std::string& path);

// Sets the caption of each object under `root` named by a key of `keys` whose value in `section` is not
// empty.
void LocaliseComponents(QWidget& root, const IniFile& file, std::string_view section,
                        std::span<const char* const> keys);

// The caption of one component, by its kind: a QAction's text, a QMenu's title, a page's tab text, a
// button's, label's or group box's text. False for an object that has no caption.
bool SetCaption(QObject& component, const QString& caption);

}  // namespace velmora
