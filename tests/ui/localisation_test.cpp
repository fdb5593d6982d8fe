// Localisation from MESSAGES.INI on the real setup dialog and on a main window whose menus are named as the
// program names them: no file changes nothing, a key changes its item alone, values are captions exactly as
// the reader returns them, the shipped Russian file covers every key, an old Windows-1251 file works, and the
// setup dialog reads the file once, when its first page is first shown.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QtTest>
#include <map>
#include <string>

#include "core/ini_file.h"
#include "core/scratch_folder.h"
#include "ui/localisation.h"
#include "ui/setup_form.h"
#include "ui_test_support.h"

namespace velmora {

using test::Child;

namespace {

// The main window's menu items with their design captions, named as the program names them.
const std::pair<const char*, const char*> kMenuItems[] = {
    {"File1", "File"},
    {"ClearBuffer1", "Clear Buffer (Alt-D)"},
    {"SaveBuffer1", "Save Buffer (Ctrl-S)"},
    {"OpenBufferinN1", "Open Buffer in Notepad (Ctrl-N)"},
    {"OpenCaptureFile1", "Open Capture File (Alt-L)"},
    {"CloseCaptureFile1", "Close Capture File (Alt-L)"},
    {"SendTextFile1", "Send Text File"},
    {"DecodeFromFile1", "Decode From File"},
    {"Exit", "Exit"},
    {"Setup1", "Setup"},
    {"Mode1", "Mode"},
    {"RTTY1", "Baudot"},
    {"ASCII71", "ASCII-7"},
    {"ASCII81", "ASCII-8"},
    {"DTMF1", "DTMF"},
    {"Speed1", "Speed"},
    {"N45Baud1", "   45.45 Baud"},
    {"N48Baud1", "   47.6 Baud"},
    {"N50Baud1", "    50 Baud"},
    {"EditMacroses1", "Edit Macros"},
    {"Help1", "Help"},
    {"HelpContents1", "Contents"},
    {"About1", "About"},
};

// A main window with the program's menus: File, Setup, Mode, Speed, Edit Macros, Help.
class MenuWindow : public QMainWindow {
 public:
  // Each menu is a QMenu titled with its design caption, and each entry is an action; both carry
  // the key as object name so that localisation and Captions can find them by name. Setup1 and
  // EditMacroses1 are actions placed straight on the menu bar, with no menu under them.
  MenuWindow() {
    const auto menu = [this](const char* name, std::initializer_list<const char*> items) {
      QMenu* m = menuBar()->addMenu(Caption(name));
      m->setObjectName(QString::fromLatin1(name));
      for (const char* item : items) m->addAction(Caption(item))->setObjectName(QString::fromLatin1(item));
    };
    const auto item = [this](const char* name) {
      menuBar()->addAction(Caption(name))->setObjectName(QString::fromLatin1(name));
    };
    menu("File1", {"ClearBuffer1", "SaveBuffer1", "OpenBufferinN1", "OpenCaptureFile1", "CloseCaptureFile1",
                   "SendTextFile1", "DecodeFromFile1", "Exit"});
    item("Setup1");
    menu("Mode1", {"RTTY1", "ASCII71", "ASCII81", "DTMF1"});
    menu("Speed1", {"N45Baud1", "N48Baud1", "N50Baud1"});
    item("EditMacroses1");
    menu("Help1", {"HelpContents1", "About1"});
  }

  // A linear, case-sensitive search of kMenuItems. For example, Caption("Exit") gives "Exit",
  // while Caption("exit") or any unlisted name gives an empty string.
  static QString Caption(const char* name) {
    for (const auto& [key, caption] : kMenuItems) {
      if (qstrcmp(key, name) == 0) return QString::fromLatin1(caption);
    }
    return {};
  }

  // Every item's caption now, by name.
  std::map<QString, QString> Captions() const {
    // The map has one entry per row of kMenuItems, 23 in all. A menu's caption is read as its
    // QMenu title; every other key is read from the action of that name.
    std::map<QString, QString> captions;
    for (const auto& [key, design] : kMenuItems) {
      const QString name = QString::fromLatin1(key);
      if (auto* m = findChild<QMenu*>(name)) {
        captions[name] = m->title();
      } else {
        captions[name] = findChild<QAction*>(name)->text();
      }
    }
    return captions;
  }
};

// The caption of each component the setup dialog's section names, by name.
std::map<QString, QString> SetupCaptions(SetupForm& form) {
  // A page of PageControl1 shows its caption as tab text, a label or button as its text, and any
  // other widget through its "title" property. So the check covers every kind of component the
  // section can rename.
  std::map<QString, QString> captions;
  auto* tabs = Child<QTabWidget>(form, "PageControl1");
  for (const char* key : SetupFormKeys()) {
    QWidget* widget = Child(form, key);
    // indexOf gives -1 for a widget that is not one of the tab widget's pages, and that sends it
    // on to the other cases.
    const int tab = tabs->indexOf(widget);
    if (tab >= 0) {
      captions[key] = tabs->tabText(tab);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      captions[key] = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      captions[key] = button->text();
    } else {
      captions[key] = widget->property("title").toString();
    }
  }
  return captions;
}

// Looks only at the Unicode Cyrillic block, U+0400 to U+04FF, and one such character is enough.
// "Выход" passes; "Exit" and "&" do not.
bool HasCyrillic(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  }
  return false;
}

// Built from the source directory, so the test reads the example file in the source tree, not an
// installed copy.
const std::string kShippedFile = VELMORA_SOURCE_DIR "/examples/MESSAGES.INI";

}  // namespace

class LocalisationTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutAFileEveryCaptionStaysEnglish();
  void aKeyChangesItsItemAlone();
  void valuesAreCaptionsAsTheReaderReturnsThem_data();
  void valuesAreCaptionsAsTheReaderReturnsThem();
  void shippedRussianFileCoversEveryKey();
  void oldWindows1251FileWorks();
  void setupDialogReadsTheFileOnceAtItsFirstShowing();

 private:
  // Shared by every slot. Each test writes its own file name, so one test's file never stands in
  // for another's.
  ScratchFolder folder_;
};

// Both snapshots are taken before localising, and whole maps are compared, so no caption may
// change. The two spot checks pin design captions exactly, leading spaces and doubled ampersand
// included.
void LocalisationTest::withoutAFileEveryCaptionStaysEnglish() {
  MenuWindow window;
  SetupForm form;
  const auto menus = window.Captions();
  const auto setup = SetupCaptions(form);
  QCOMPARE(menus.at("N50Baud1"), QStringLiteral("    50 Baud"));
  QCOMPARE(setup.at("TabSheet4"), QStringLiteral("Fonts && colors"));
  LocaliseMainForm(window, folder_.File("no-such-MESSAGES.INI"));
  LocaliseSetupForm(form, folder_.File("no-such-MESSAGES.INI"));
  QVERIFY(window.Captions() == menus);
  QVERIFY(SetupCaptions(form) == setup);
}

// The file has bare LF line ends and a single MainForm key. The expected menu map differs from the
// design only at Exit, and the setup dialog, whose section is absent, must stay as it was.
void LocalisationTest::aKeyChangesItsItemAlone() {
  const std::string path = folder_.File("exit-only.ini");
  WriteBytes(path, "[MainForm]\nExit=Выход\n");
  MenuWindow window;
  SetupForm form;
  auto expected = window.Captions();
  const auto setup = SetupCaptions(form);
  LocaliseMainForm(window, path);
  LocaliseSetupForm(form, path);
  expected["Exit"] = QStringLiteral("Выход");
  QVERIFY(window.Captions() == expected);
  QVERIFY(SetupCaptions(form) == setup);
}

// Each row is one line under the section. The key column names the menu item to check. For
// example, "   47,6 бод" loses its leading spaces, while the quoted "    50 бод" keeps its four.
// An empty value, bare or quoted, leaves the design caption "File".
void LocalisationTest::valuesAreCaptionsAsTheReaderReturnsThem_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("caption");
  QTest::newRow("empty File1 keeps File") << QByteArray("File1=") << "File1"
                                          << "File";
  QTest::newRow("quoted empty keeps it too") << QByteArray("File1=\"\"") << "File1"
                                             << "File";
  QTest::newRow("design spaces are not added") << QByteArray("N45Baud1=45,45 бод") << "N45Baud1"
                                               << "45,45 бод";
  QTest::newRow("spaces around a value go") << QByteArray("N48Baud1=   47,6 бод") << "N48Baud1"
                                            << "47,6 бод";
  QTest::newRow("quoted spaces stay") << QByteArray("N50Baud1=\"    50 бод\"") << "N50Baud1"
                                      << "    50 бод";
  QTest::newRow("accelerator kept") << QByteArray("File1=&Файл") << "File1"
                                    << "&Файл";
  QTest::newRow("double ampersand kept") << QByteArray("Exit=Выход && конец") << "Exit"
                                         << "Выход && конец";
  QTest::newRow("key in any case") << QByteArray("eXiT=Quit") << "Exit"
                                   << "Quit";
}

void LocalisationTest::valuesAreCaptionsAsTheReaderReturnsThem() {
  QFETCH(QByteArray, line);
  QFETCH(QString, key);
  QFETCH(QString, caption);
  const std::string path = folder_.File("one-key.ini");
  // The section header is written in lower case with CR LF line ends, so the section name must
  // match in any case.
  WriteBytes(path, ("[mainform]\r\n" + line + "\r\n").toStdString());
  MenuWindow window;
  LocaliseMainForm(window, path);
  QCOMPARE(window.Captions().at(key), caption);
}

// The example file holds every key of both sections, in Russian, and no key the program does not read; with
// it the File menu's Exit and the pages' titles are Russian ("Data Exchange" has no key and stays English).
void LocalisationTest::shippedRussianFileCoversEveryKey() {
  // The file must load as read. Then, for each section, every key the program reads must have a
  // Cyrillic value, and every key in the file must be one of them, compared case-insensitively.
  IniFile file;
  QCOMPARE(file.Load(kShippedFile), IniFile::FileState::kRead);
  const struct {
    const char* section;
    std::span<const char* const> keys;
  } sections[] = {{kMainFormSection, MainFormKeys()}, {kSetupFormSection, SetupFormKeys()}};
  for (const auto& [section, keys] : sections) {
    QSet<QString> wanted;
    for (const char* key : keys) {
      wanted.insert(QString::fromLatin1(key).toLower());
      const QString value = QString::fromStdString(file.ReadString(section, key, ""));
      QVERIFY2(HasCyrillic(value), key);
    }
    for (const auto& [key, value] : file.ReadSection(section)) {
      QVERIFY2(wanted.contains(QString::fromStdString(key).toLower()), key.c_str());
    }
    // The first loop already shows every wanted key is present, so equal counts rule out a key
    // given twice, for instance in two letter cases.
    QCOMPARE(static_cast<qsizetype>(file.ReadSection(section).size()), wanted.size());
  }

  MenuWindow window;
  SetupForm form;
  // With the file applied to the real forms, Exit and every page title except TabSheet5 must come
  // out in Cyrillic.
  LocaliseMainForm(window, kShippedFile);
  LocaliseSetupForm(form, kShippedFile);
  QVERIFY(HasCyrillic(window.Captions().at("Exit")));
  auto* tabs = Child<QTabWidget>(form, "PageControl1");
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->widget(i)->objectName() == QStringLiteral("TabSheet5")) {
      QCOMPARE(tabs->tabText(i), QStringLiteral("Data Exchange"));
    } else {
      QVERIFY2(HasCyrillic(tabs->tabText(i)), qPrintable(tabs->tabText(i)));
    }
  }
  // Screen readers say the translated labels too.
  QCOMPARE(Child(form, "InCardNumBox")->accessibleName(),
           test::Child<QLabel>(form, "Label8")->text().remove(u'&').trimmed());
  // The combo box's accessible name follows its label's translated text, with '&' removed and the
  // text trimmed, so it must be Cyrillic as well.
  QVERIFY(HasCyrillic(Child(form, "InCardNumBox")->accessibleName()));
}

void LocalisationTest::oldWindows1251FileWorks() {
  const std::string path = folder_.File("cp1251.ini");
  // "Выход" and "Файл" in Windows-1251.
  WriteBytes(path, "[MainForm]\r\nExit=\xC2\xFB\xF5\xEE\xE4\r\nFile1=\xD4\xE0\xE9\xEB\r\n");
  MenuWindow window;
  // The bytes are not UTF-8, so the loader has to recognise the older encoding for these captions
  // to come out right.
  LocaliseMainForm(window, path);
  QCOMPARE(window.Captions().at("Exit"), QStringLiteral("Выход"));
  QCOMPARE(window.Captions().at("File1"), QStringLiteral("Файл"));
}

// SetMessagesFile only takes the path. The first tab stays English until Open, and the first Open
// applies both keys.
void LocalisationTest::setupDialogReadsTheFileOnceAtItsFirstShowing() {
  const std::string path = folder_.File("setup.ini");
  WriteBytes(path, "[SetupForm]\nTabSheet1=Интерфейс\nSetupOK=Да\n");
  SetupForm form;
  form.SetMessagesFile(path);
  auto* tabs = Child<QTabWidget>(form, "PageControl1");
  QCOMPARE(tabs->tabText(0), QStringLiteral("Interface"));  // not read before it is shown
  form.Open(SetupValues{}, {});
  QCOMPARE(tabs->tabText(0), QStringLiteral("Интерфейс"));
  QCOMPARE(Child<QAbstractButton>(form, "SetupOK")->text(), QStringLiteral("Да"));

  // A changed file takes effect at the next start only.
  WriteBytes(path, "[SetupForm]\nTabSheet1=Другое\n");
  // The file is rewritten, then the dialog is hidden and reopened on page 2 before page 0 is shown
  // again. "Интерфейс" must survive this, so the file is not read a second time.
  form.hide();
  tabs->setCurrentIndex(2);
  form.Open(SetupValues{}, {});
  tabs->setCurrentIndex(0);
  QCOMPARE(tabs->tabText(0), QStringLiteral("Интерфейс"));
}

}  // namespace velmora

// Creates the application and runs the private slots in declaration order, each with its _data
// rows where present.
QTEST_MAIN(velmora::LocalisationTest)
#include "localisation_test.moc"
