// The macro editor driven as a user drives it: it shows the store it is opened with, hands back exactly what
// was typed (spaces, empty names, long texts) through Apply, OK and Save and nothing through Cancel or the
// title bar, its columns share the window's width, every edit has a name for screen readers, and a picture
// of it is kept.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <string>
#include <vector>

#include "core/scratch_folder.h"
#include "core/settings_file.h"
#include "ui/macros_form.h"
#include "ui_test_support.h"

namespace velmora {

using test::Child;
using test::Click;
using test::TypeInto;

namespace {

// Collects each store that Applied hands out and logs Applied and SaveRequested in the order they
// fire, so a test can check both what came back and in what sequence. The lambdas capture this, so
// the Recorder must stay where it was built.
struct Recorder {
  std::vector<MacroStore> applied;
  QStringList events;

  explicit Recorder(MacrosForm& form) {
    QObject::connect(&form, &MacrosForm::Applied, [this](const MacroStore& store) {
      applied.push_back(store);
      events << QStringLiteral("applied");
    });
    QObject::connect(&form, &MacrosForm::SaveRequested, [this] { events << QStringLiteral("save"); });
  }
};

// A store whose every text differs from the defaults and from each other.
MacroStore Distinct() {
  MacroStore store;
  for (int i = 0; i < kMacroCount; ++i) {
    // Cyrillic in every text checks that non-ASCII passes through the edits unchanged, e.g. i = 36
    // gives "CQ 36 de Велмора" and "B36".
    store.Macros[i] = "CQ " + std::to_string(i) + " de Велмора";
    // ButtonNames[0] keeps whatever a default MacroStore holds; only indices 1 to kMacroCount - 1
    // are changed.
    if (i > 0) store.ButtonNames[i] = "B" + std::to_string(i);
  }
  return store;
}

}  // namespace

class MacrosFormTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheStoreItIsOpenedWith();
  void textsAreTakenExactlyAsTyped();
  void spacesSurviveSaveAndTheNextStart();
  void okSaveCancelAndTitleBar();
  void columnsShareTheWidth_data();
  void columnsShareTheWidth();
  void everyEditHasAnAccessibleName();
  void screenshot();
};

void MacrosFormTest::showsTheStoreItIsOpenedWith() {
  const MacroStore store = Distinct();
  MacrosForm form;
  form.Open(store);
  QVERIFY(form.isVisible());
  QVERIFY(!form.isModal());
  QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(Child<QLineEdit>(form, "MacroEdit0")->text(), QStringLiteral("CQ 0 de Велмора"));
  QCOMPARE(Child<QLineEdit>(form, "MacroEdit36")->text(), QStringLiteral("CQ 36 de Велмора"));
  QCOMPARE(Child<QLineEdit>(form, "BNEdit13")->text(), QStringLiteral("B13"));
  // Edited() reads the fields back, so equality with the opened store shows every macro and name
  // edit was filled.
  QCOMPARE(form.Edited(), store);
}

// No trimming, no length limit, an empty name stays empty; the other texts come back untouched.
void MacrosFormTest::textsAreTakenExactlyAsTyped() {
  MacrosForm form;
  Recorder recorder(form);
  const MacroStore store = Distinct();
  form.Open(store);
  // At 40005 characters this is longer than QLineEdit's default maximum length of 32767, so it
  // comes back whole only if the form lifts that limit.
  const QString longMacro = QString(40000, u'R') + QStringLiteral(" RYRY");
  TypeInto(form, "MacroEdit1", QStringLiteral("  CQ CQ de N0CALL  "));
  // setText puts the text in at once instead of sending 40005 key events.
  Child<QLineEdit>(form, "MacroEdit2")->setText(longMacro);  // pasted
  TypeInto(form, "MacroEdit30", QStringLiteral("73 ~[tx]`[rx]"));
  TypeInto(form, "BNEdit5", QString());
  TypeInto(form, "BNEdit36", QStringLiteral(" Имя "));
  Click(form, "MEditApply");
  // Apply hands the store out but leaves the editor open.
  QVERIFY(form.isVisible());
  QCOMPARE(recorder.applied.size(), size_t{1});
  MacroStore expected = store;
  expected.Macros[1] = "  CQ CQ de N0CALL  ";
  expected.Macros[2] = longMacro.toStdString();
  expected.Macros[30] = "73 ~[tx]`[rx]";
  expected.ButtonNames[5] = "";
  expected.ButtonNames[36] = " Имя ";
  QVERIFY(recorder.applied[0] == expected);
}

// Through Save the program writes the store with SaveMacros; the next start reads it back with its spaces
// and its empty name.
void MacrosFormTest::spacesSurviveSaveAndTheNextStart() {
  ScratchFolder folder;
  const std::string path = folder.File(kSettingsFileName);
  MacrosForm form;
  MacroStore running;
  QObject::connect(&form, &MacrosForm::Applied, [&](const MacroStore& store) { running = store; });
  // Save has to emit Applied before SaveRequested, or running would still hold the old texts when
  // SaveMacros writes them.
  QObject::connect(&form, &MacrosForm::SaveRequested, [&] { QVERIFY(SaveMacros(path, running).ok); });
  form.Open(running);
  TypeInto(form, "MacroEdit0", QStringLiteral("  leading and trailing  "));
  TypeInto(form, "MacroEdit12", QStringLiteral(" \"quoted\" "));
  TypeInto(form, "BNEdit1", QString());
  Click(form, "MEditSave");
  QVERIFY(form.isVisible());

  Settings settings;
  Appearance appearance;
  MacroStore loaded;
  // Fresh objects are used so nothing from the running store can leak into what is read back.
  LoadSettings(path, settings, appearance, loaded);
  QCOMPARE(loaded.Macros[0], std::string("  leading and trailing  "));
  QCOMPARE(loaded.Macros[12], std::string(" \"quoted\" "));
  QCOMPARE(loaded.ButtonNames[1], std::string());
  QVERIFY(loaded == running);
  form.Open(loaded);
  QCOMPARE(Child<QLineEdit>(form, "MacroEdit0")->text(), QStringLiteral("  leading and trailing  "));
}

void MacrosFormTest::okSaveCancelAndTitleBar() {
  const MacroStore store = Distinct();
  MacrosForm form;
  Recorder recorder(form);
  // Each pass closes the editor another way: the Cancel button, the title bar through close(), and
  // Escape. Each must hide it, drop the stay-on-top flag and emit nothing.
  for (const auto& close : {std::function<void()>([&] { Click(form, "MeditCancel"); }),
                            std::function<void()>([&] { form.close(); }),
                            std::function<void()>([&] { QTest::keyClick(&form, Qt::Key_Escape); })}) {
    form.Open(store);
    TypeInto(form, "MacroEdit3", QStringLiteral("changed"));
    TypeInto(form, "BNEdit3", QStringLiteral("X"));
    close();
    QVERIFY(!form.isVisible());
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(recorder.events.isEmpty());
    form.Open(store);  // every opening refills: the cancelled edits are gone
    QCOMPARE(form.Edited(), store);
  }
  // The loop leaves the editor open on store, so these edits go to a visible form.
  TypeInto(form, "MacroEdit3", QStringLiteral("saved"));
  Click(form, "MEditSave");
  TypeInto(form, "MacroEdit3", QStringLiteral("by OK"));
  Click(form, "MEditOK");
  QVERIFY(!form.isVisible());
  QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Save emits Applied and then SaveRequested and stays open; OK emits Applied only and hides the
  // form.
  QCOMPARE(recorder.events, (QStringList{"applied", "save", "applied"}));
  QCOMPARE(recorder.applied[0].Macros[3], std::string("saved"));
  QCOMPARE(recorder.applied[1].Macros[3], std::string("by OK"));
}

void MacrosFormTest::columnsShareTheWidth_data() {
  QTest::addColumn<int>("windowWidth");
  QTest::addColumn<int>("editWidth");
  // Each edit gets (windowWidth - 135) / 3 pixels but never less than 10: 180 gives 45 / 3 = 15,
  // 660 gives 175, and 1001 gives 866 / 3 = 288 after integer division.
  QTest::newRow("narrow") << 120 << 10;
  QTest::newRow("165 is still narrow") << 165 << 10;
  QTest::newRow("166") << 166 << 10;  // (166 - 135) / 3
  QTest::newRow("180") << 180 << 15;
  QTest::newRow("design width") << 660 << 175;
  QTest::newRow("wide, integer division") << 1001 << 288;
}

void MacrosFormTest::columnsShareTheWidth() {
  QFETCH(int, windowWidth);
  QFETCH(int, editWidth);
  MacrosForm form;
  form.Open(MacroStore{});
  // The positions are taken at the opening width so they can be compared after the resize.
  const QPoint firstName = Child(form, "BNEdit1")->pos();
  const QPoint firstMacro = Child(form, "MacroEdit1")->pos();
  const QPoint okButton = Child(form, "MEditOK")->pos();
  form.resize(windowWidth, form.height());
  // The resize is accepted as asked, so the form sets no minimum width above 120.
  QCOMPARE(form.width(), windowWidth);
  for (int i = 0; i < kMacroCount; ++i) {
    QCOMPARE(Child(form, qPrintable(QStringLiteral("MacroEdit%1").arg(i)))->width(), editWidth);
  }
  const int w = editWidth;
  const struct {
    const char* name;
    int left;
  } lefts[] = {{"BNEdit13", w + 45},     {"BNEdit24", w + 45},         {"MacroEdit13", w + 82},
               {"MacroEdit24", w + 82},  {"Label2", w + 82},           {"BNEdit25", 2 * w + 86},
               {"BNEdit36", 2 * w + 86}, {"MacroEdit25", 2 * w + 123}, {"Label3", 2 * w + 123}};
  // The widget's name is the failure message, so a failing row says which widget moved.
  for (const auto& c : lefts) QVERIFY2(Child(form, c.name)->x() == c.left, c.name);
  // The first column and the buttons keep their places.
  QCOMPARE(Child(form, "BNEdit1")->pos(), firstName);
  QCOMPARE(Child(form, "MacroEdit1")->pos(), firstMacro);
  QCOMPARE(Child(form, "MacroEdit0")->x(), MacrosForm::kMacroLeft);
  QCOMPARE(Child(form, "MEditOK")->pos(), okButton);
}

void MacrosFormTest::everyEditHasAnAccessibleName() {
  MacrosForm form;
  form.Open(MacroStore{});
  QSet<QString> names;
  int edits = 0;
  int buttons = 0;
  // Walks the whole accessibility tree from the form, counting editable text nodes and button
  // nodes separately.
  test::WalkAccessible(QAccessible::queryAccessibleInterface(&form), [&](QAccessibleInterface& node) {
    const QString name = node.text(QAccessible::Name);
    if (node.role() == QAccessible::EditableText) {
      ++edits;
      QVERIFY2(!name.isEmpty(), qPrintable(node.object()->objectName()));
      names.insert(name);
    } else if (node.role() == QAccessible::Button) {
      ++buttons;
      QVERIFY(!name.isEmpty());
    }
  });
  QCOMPARE(edits, kMacroCount + kMacroButtonCount);
  // A set of names as large as the count of edits means no two edits share a name.
  QCOMPARE(names.size(), edits);  // each says which key it belongs to
  QVERIFY(names.contains(QStringLiteral("Macro for Ctrl-F1")));
  QVERIFY(names.contains(QStringLiteral("Button name for Alt-F12")));
  // Only four button nodes are allowed in the whole tree.
  QCOMPARE(buttons, 4);
}

void MacrosFormTest::screenshot() {
  MacrosForm form;
  form.Open(Distinct());
  // Waiting for the window to be exposed makes grab() draw the laid-out form rather than an empty
  // one.
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QString path = test::ScreenshotDir() + QStringLiteral("/macros.png");
  QVERIFY(form.grab().save(path));
  // Reading the file back checks that the saved picture has the form's width.
  QVERIFY(QImage(path).width() == form.width());
}

}  // namespace velmora

// QTEST_MAIN creates the application object that the widgets need and runs each private slot in
// the order declared.
QTEST_MAIN(velmora::MacrosFormTest)
#include "macros_form_test.moc"
