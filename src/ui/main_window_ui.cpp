/*
 * Builds the main window's widgets and stores a pointer to each in a MainWindowUi member, which
 * the window's command and key code then connect and read. Build is the entry point. It sets up
 * the window and calls BuildMenu, then BuildToolbar. It fills a vertical splitter with five panes,
 * the fourth holding the macro panel, the BuildEditFields row and the sent pane, and ends with
 * BuildStatusBar. The small helpers at the top create a widget and give it its object name,
 * accessible name, tooltip and accessible description in one call, so screen readers have text for
 * every control.
 */
#include "ui/main_window_ui.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The component's design name, its accessible name and its hint (shown as a tooltip). Screen readers say
// the description after the name: what the control does or shows, the hint unless there is more to say.
template <typename Widget>
Widget* Named(Widget* widget, const char* name, const QString& accessibleName, const QString& hint = {},
              const QString& description = {}) {
  // The object name is always set. The accessible name is set only when one is given, so an empty
  // name leaves Qt's own default, such as a push button's text.
  widget->setObjectName(QLatin1String(name));
  if (!accessibleName.isEmpty()) widget->setAccessibleName(accessibleName);
  if (!hint.isEmpty()) widget->setToolTip(hint);
  // The description falls back to the hint. Named(edit, "SquelchEdit", "Squelch Threshold",
  // "Squelch Threshold") gives the same text as tooltip and description, while DialEdit passes a
  // longer description of its own.
  widget->setAccessibleDescription(description.isEmpty() ? hint : description);
  return widget;
}

// A widget without a hint of its own, described for screen readers.
template <typename Widget>
Widget* Described(Widget* widget, const char* name, const QString& accessibleName,
                  const QString& description) {
  // An empty hint means no tooltip is set, and the description given is used as it stands.
  return Named(widget, name, accessibleName, QString(), description);
}

// A menu of the menu bar, named for screen readers by its title.
QMenu* Menu(QMenuBar& bar, const char* name, const QString& title, const QString& description) {
  // The menu and its menuAction get the same object name. The action is the entry the menu bar
  // shows, and FormKeyUp activates it when Alt is pressed and released alone.
  QMenu* menu = bar.addMenu(title);
  menu->setObjectName(QLatin1String(name));
  menu->menuAction()->setObjectName(QLatin1String(name));
  menu->setAccessibleName(title);
  menu->setAccessibleDescription(description);
  return menu;
}

// The shortcut in a caption such as "Clear Buffer (Alt-D)" is only text. The key table in the key
// filter runs the command, not a QAction shortcut.
QAction* MenuItem(QMenu& menu, const char* name, const QString& caption) {
  QAction* action = menu.addAction(caption);
  action->setObjectName(QLatin1String(name));
  return action;
}

// A QActionGroup is exclusive by default, so checking one radio item unchecks the rest of its
// menu.
QAction* RadioItem(QMenu& menu, QActionGroup& group, const char* name, const QString& caption) {
  QAction* action = MenuItem(menu, name, caption);
  action->setCheckable(true);
  group.addAction(action);
  return action;
}

// font() returns a copy, so the bold flag only takes effect once the copy is set back.
void MakeBold(QAbstractButton& button) {
  QFont font = button.font();
  font.setBold(true);
  button.setFont(font);
}

// The caption is also the accessible name. Being checkable makes the button emit toggled, which
// ConnectUi ties to SetOnTop and to the squelch update.
QToolButton* ToggleButton(QWidget& parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = Named(new QToolButton(&parent), name, caption, hint);
  button->setText(caption);
  button->setCheckable(true);
  MakeBold(*button);
  return button;
}

// A pane with a role, in place of a caption, as its accessible name.
QPlainTextEdit* TextPane(QWidget& parent, const char* name, const QString& role, const QString& description) {
  // With the scroll bar always shown, the pane's text width stays the same when its text starts to
  // overflow.
  auto* pane = Described(new QPlainTextEdit(&parent), name, role, description);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return pane;
}

// A strip in the splitter at its design height.
template <typename View>
View* Strip(QWidget& parent, const char* name, const QString& role, const QString& description, int height) {
  // Keeps the current width and sets only the height, to the design height passed in.
  auto* strip = Described(new View(&parent), name, role, description);
  strip->resize(strip->width(), height);
  return strip;
}

}  // namespace

void MainWindowUi::Build(QMainWindow& window) {
  window.setObjectName(QStringLiteral("RxForm"));
  window.setWindowTitle(QStringLiteral("Velmora"));
  window.resize(kDesignWidth, kDesignHeight);
  // Runs before the central widget is built, so the menu bar and its actions exist before anything
  // below refers to them.
  BuildMenu(window);

  auto* central = new QWidget(&window);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildToolbar(*central));
  Bevel1 = Described(new QFrame(central), "Bevel1", QStringLiteral("Line"),
                     QStringLiteral("Separates the toolbar from the panes"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setFixedHeight(kBevelHeight);
  column->addWidget(Bevel1);

  Splitter =
      Described(new QSplitter(Qt::Vertical, central), "PaneSplitter", QStringLiteral("Panes"),
                QStringLiteral("Spectrum, received text, oscillogram, macros, sent text and text to send"));
  // No pane can collapse to zero height, so each keeps at least its minimum. PaintBox1's minimum
  // is 1 pixel, so it can be squeezed almost away but never hidden.
  Splitter->setChildrenCollapsible(false);
  Splitter->setHandleWidth(kSplitterWidth);
  FFTBox = Strip<SpectrumView>(
      *Splitter, "FFTBox", QStringLiteral("Spectrum"),
      QStringLiteral("Spectrum of the received sound with the tone markers and the squelch level"),
      kFFTBoxHeight);
  FFTBox->setMinimumHeight(kFFTBoxMinimum);
  RxMemo =
      TextPane(*Splitter, "RxMemo", QStringLiteral("Received text"),
               QStringLiteral("Text decoded from the received signal; new text is announced as it arrives"));
  RxMemo->setMinimumHeight(kRxMemoMinimum);
  PaintBox1 = Strip<OscillogramView>(*Splitter, "PaintBox1", QStringLiteral("Oscillogram"),
                                     QStringLiteral("The demodulator's output over time"), kPaintBoxHeight);
  PaintBox1->setMinimumHeight(1);

  // The macro panel, edit fields and sent pane form one splitter child, so they move and resize as
  // a single pane.
  LowerBlock =
      Described(new QWidget(Splitter), "LowerBlock", QStringLiteral("Macros, edit fields and sent text"),
                QStringLiteral("The macro buttons, the four edit fields and the sent text"));
  auto* lower = new QVBoxLayout(LowerBlock);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->setSpacing(0);
  Panel2 = Described(new MacroPanel(LowerBlock), "Panel2", QStringLiteral("Macro buttons"),
                     QStringLiteral("F1 to F12 run the first row's macros; holding Ctrl or Alt shows the "
                                    "macros of Ctrl-F1 to F12 or Alt-F1 to F12 on it"));
  lower->addWidget(Panel2);
  lower->addWidget(BuildEditFields(*LowerBlock));
  Sent = TextPane(*LowerBlock, "Sent", QStringLiteral("Sent text"),
                  QStringLiteral("The text transmitted so far"));
  Sent->setMinimumHeight(kSentMinimum);
  // A stretch of 1 gives the sent pane any height the lower block gains, while the macro panel and
  // edit fields keep theirs.
  lower->addWidget(Sent, 1);

  Input =
      Described(new InputEdit(Splitter), "Input", QStringLiteral("Text to send"),
                QStringLiteral("What you type here is transmitted; Esc and the function keys insert macros"));
  Input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Input->setMinimumHeight(kSentMinimum);
  // The order of addWidget sets the splitter indexes: FFTBox 0, RxMemo 1, PaintBox1 2, LowerBlock
  // 3, Input 4. The stretch factors below rely on that order.
  for (QWidget* child : {static_cast<QWidget*>(FFTBox), static_cast<QWidget*>(RxMemo),
                         static_cast<QWidget*>(PaintBox1), LowerBlock, static_cast<QWidget*>(Input)}) {
    Splitter->addWidget(child);
  }
  // The input pane takes what the window gains or loses; the others keep their heights.
  for (int i = 0; i < 4; ++i) Splitter->setStretchFactor(i, 0);
  Splitter->setStretchFactor(4, 1);
  // Handle 0 comes before the first widget and is not shown, so only handles 1 to 4, one between
  // each pair of panes, are named.
  for (int i = 1; i <= 4; ++i) {
    Described(Splitter->handle(i), QStringLiteral("Splitter%1").arg(i).toLatin1().constData(),
              QStringLiteral("Splitter %1").arg(i),
              QStringLiteral("Drag to share the height between two panes"));
  }
  column->addWidget(Splitter, 1);
  window.setCentralWidget(central);
  BuildStatusBar(window);
}

void MainWindowUi::BuildMenu(QMainWindow& window) {
  // menuBar() creates the window's bar if it has none yet.
  MainMenu1 = window.menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setAccessibleName(QStringLiteral("Menu"));
  MainMenu1->setAccessibleDescription(QStringLiteral("Alt pressed and released alone opens it"));

  File1 = Menu(*MainMenu1, "File1", QStringLiteral("File"),
               QStringLiteral("Receive buffer, capture file, text file, recording, settings, exit"));
  ClearBuffer1 = MenuItem(*File1, "ClearBuffer1", QStringLiteral("Clear Buffer (Alt-D)"));
  SaveBuffer1 = MenuItem(*File1, "SaveBuffer1", QStringLiteral("Save Buffer (Ctrl-S)"));
  OpenBufferinN1 = MenuItem(*File1, "OpenBufferinN1", QStringLiteral("Open Buffer in Notepad (Ctrl-N)"));
  OpenCaptureFile1 = MenuItem(*File1, "OpenCaptureFile1", QStringLiteral("Open Capture File (Alt-L)"));
  CloseCaptureFile1 = MenuItem(*File1, "CloseCaptureFile1", QStringLiteral("Close Capture File (Alt-L)"));
  // Starts disabled because no capture file is open at startup.
  CloseCaptureFile1->setEnabled(false);
  SendTextFile1 = MenuItem(*File1, "SendTextFile1", QStringLiteral("Send Text File"));
  DecodeFromFile1 = MenuItem(*File1, "DecodeFromFile1", QStringLiteral("Decode From File"));
  SaveSettings1 = MenuItem(*File1, "SaveSettings1", QStringLiteral("Save Settings"));
  File1->addSeparator();
  Exit = MenuItem(*File1, "Exit", QStringLiteral("Exit"));

  // A plain action on the bar, not a menu: it appears on the bar and fires when chosen.
  Setup1 = MainMenu1->addAction(QStringLiteral("Setup"));
  Setup1->setObjectName(QStringLiteral("Setup1"));

  Mode1 =
      Menu(*MainMenu1, "Mode1", QStringLiteral("Mode"), QStringLiteral("Baudot, ASCII-7, ASCII-8 or DTMF"));
  ModeGroup = new QActionGroup(Mode1);
  RTTY1 = RadioItem(*Mode1, *ModeGroup, "RTTY1", QStringLiteral("Baudot"));
  ASCII71 = RadioItem(*Mode1, *ModeGroup, "ASCII71", QStringLiteral("ASCII-7"));
  ASCII81 = RadioItem(*Mode1, *ModeGroup, "ASCII81", QStringLiteral("ASCII-8"));
  Mode1->addSeparator();
  DTMF1 = RadioItem(*Mode1, *ModeGroup, "DTMF1", QStringLiteral("DTMF"));
  // Baudot is the design default, matching the "RTTY" text the status bar starts with.
  RTTY1->setChecked(true);

  Speed1 = Menu(*MainMenu1, "Speed1", QStringLiteral("Speed"), QStringLiteral("45.45, 47.6 or 50 baud"));
  SpeedGroup = new QActionGroup(Speed1);
  N45Baud1 = RadioItem(*Speed1, *SpeedGroup, "N45Baud1", QStringLiteral("   45.45 Baud"));
  N48Baud1 = RadioItem(*Speed1, *SpeedGroup, "N48Baud1", QStringLiteral("   47.6 Baud"));
  N50Baud1 = RadioItem(*Speed1, *SpeedGroup, "N50Baud1", QStringLiteral("    50 Baud"));
  // 45.45 baud is the design default, matching the "45 Baud" status text.
  N45Baud1->setChecked(true);

  EditMacroses1 = MainMenu1->addAction(QStringLiteral("Edit Macros"));
  EditMacroses1->setObjectName(QStringLiteral("EditMacroses1"));

  Help1 = Menu(*MainMenu1, "Help1", QStringLiteral("Help"), QStringLiteral("The manual and the about box"));
  HelpContents1 = MenuItem(*Help1, "HelpContents1", QStringLiteral("Contents"));
  About1 = MenuItem(*Help1, "About1", QStringLiteral("About"));
}

QWidget* MainWindowUi::BuildToolbar(QWidget& parent) {
  Panel1 = Described(new QWidget(&parent), "Panel1", QStringLiteral("Toolbar"),
                     QStringLiteral("Always on top, squelch, dialling and the transmit button"));
  Panel1->setFixedHeight(kPanel1Height);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(2);
  OnTopButton =
      ToggleButton(*Panel1, "OnTopButton", QStringLiteral("OnTop"), QStringLiteral("Always On Top On/Off"));
  // The starting "10" matches SquelchUpDown's starting value. The field is read-only and is
  // rewritten from the scroll bar's value whenever that value changes or the SQL button toggles.
  SquelchEdit = Named(new QLineEdit(QStringLiteral("10"), Panel1), "SquelchEdit",
                      QStringLiteral("Squelch Threshold"), QStringLiteral("Squelch Threshold"));
  SquelchEdit->setReadOnly(true);
  SquelchEdit->setFixedWidth(30);
  SquelchEdit->setAlignment(Qt::AlignCenter);
  SquelchUpDown =
      Described(new QScrollBar(Qt::Vertical, Panel1), "SquelchUpDown", QStringLiteral("Squelch Threshold"),
                QStringLiteral("Raises or lowers the squelch threshold, 1 to 99"));
  SquelchUpDown->setFocusPolicy(Qt::TabFocus);
  SquelchUpDown->setRange(1, 99);
  SquelchUpDown->setValue(10);
  SquelchUpDown->setPageStep(1);
  SquelchUpDown->setInvertedAppearance(true);  // the up arrow raises the threshold
  // The controls are inverted as well as the appearance, so the wheel and the arrow keys move the
  // value the same way the arrows do.
  SquelchUpDown->setInvertedControls(true);
  SquelchUpDown->setFixedSize(16, kPanel1Height - 2);
  SquelchButton =
      ToggleButton(*Panel1, "SquelchButton", QStringLiteral("SQL"), QStringLiteral("Squelch On/Off"));
  SquelchButton->setChecked(true);
  DialEdit = Named(new QLineEdit(Panel1), "DialEdit", QStringLiteral("Phone Number to Dial"),
                   QStringLiteral("Phone Number to Dial"),
                   QStringLiteral("Phone number to dial; Enter moves to the Dial button"));
  DialEdit->setFixedWidth(110);
  DialButton = Described(new QPushButton(QStringLiteral("Dial"), Panel1), "DialButton", QString(),
                         QStringLiteral("Dials the number in the dial field with touch tones"));
  // Reached by Tab or by Enter in the dial field, where Enter dials; a mouse click leaves the focus where it
  // is.
  DialButton->setFocusPolicy(Qt::TabFocus);
  // An auto-default push button is clicked by Enter or Return while it has focus.
  DialButton->setAutoDefault(true);
  // The ampersand makes Alt-T the button's mnemonic. The key table binds no Alt-T command, so the
  // mnemonic reaches the button.
  TxButton = Named(new QPushButton(QStringLiteral("  &TX"), Panel1), "TxButton", QStringLiteral("TX"),
                   QStringLiteral("TX/RX (Scroll Lock, Alt-T, Ctrl-T)"));
  // Being checkable lets the button show whether transmitting is on.
  TxButton->setCheckable(true);
  TxButton->setFocusPolicy(Qt::TabFocus);
  MakeBold(*TxButton);
  for (QWidget* control : {static_cast<QWidget*>(OnTopButton), static_cast<QWidget*>(SquelchEdit),
                           static_cast<QWidget*>(SquelchUpDown), static_cast<QWidget*>(SquelchButton)}) {
    row->addWidget(control);
  }
  row->addSpacing(8);
  row->addWidget(DialEdit);
  row->addWidget(DialButton);
  row->addStretch(1);
  row->addWidget(TxButton);
  // All four buttons, like the dial and squelch fields below, get the same height, two pixels less
  // than the toolbar, so the row lines up.
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(OnTopButton), static_cast<QAbstractButton*>(SquelchButton),
        static_cast<QAbstractButton*>(DialButton), static_cast<QAbstractButton*>(TxButton)}) {
    button->setFixedHeight(kPanel1Height - 2);
  }
  DialEdit->setFixedHeight(kPanel1Height - 2);
  SquelchEdit->setFixedHeight(kPanel1Height - 2);
  return Panel1;
}

QWidget* MainWindowUi::BuildEditFields(QWidget& parent) {
  Panel3 = Described(new QWidget(&parent), "Panel3", QStringLiteral("Edit fields"),
                     QStringLiteral("Four fields the macros take text from: Alt-1 to Alt-4 go to them"));
  Panel3->setFixedHeight(kPanel3Height);
  // The fields keep their widths and the panel clips them in a narrow window: the fourth field's width
  // follows the window's, so the panel's own minimum must not hold the window at its last width.
  Panel3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(Panel3);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(3);
  const std::array<const char*, 4> labels = {"CallLabel", "RSTLabel", "NameLabel", "OtherLabel"};
  const std::array<const char*, 4> edits = {"E1Edit", "E2Edit", "E3Edit", "E4Edit"};
  const std::array<QString, 4> hints = {QStringLiteral("Call (Alt-C)"), QStringLiteral("RST (Alt-R)"),
                                        QStringLiteral("Name (Alt-N)"), QStringLiteral("Other (Alt-O)")};
  // There are only three widths. The check in the loop below leaves the fourth field without a
  // fixed width.
  const std::array<int, 3> widths = {100, 50, 100};  // the fourth field's width follows the window's
  std::array<QLabel*, 4> made{};
  for (size_t i = 0; i < 4; ++i) {
    // For example, i = 0 gives the caption "E1:" for the label of the first field.
    const QString caption = QStringLiteral("E%1:").arg(i + 1);
    made[i] = Described(new QLabel(caption, Panel3), labels[i], caption,
                        QStringLiteral("Label of edit field %1").arg(i + 1));
    // Follows the Enter chain that ConnectUi wires: each field moves to the next, and the last
    // moves to the input pane.
    const QString next =
        i + 1 < 4 ? QStringLiteral("field %1").arg(i + 2) : QStringLiteral("the text to send");
    // Both %1 markers take i + 1. For i = 3 the description reads "Edit field 4 (Alt-4) for the
    // macros; Enter moves to the text to send".
    EditFields[i] = Named(
        new QLineEdit(Panel3), edits[i], hints[i], hints[i],
        QStringLiteral("Edit field %1 (Alt-%1) for the macros; Enter moves to %2").arg(i + 1).arg(next));
    EditFields[i]->setFixedHeight(kPanel3Height - 3);
    if (i < widths.size()) EditFields[i]->setFixedWidth(widths[i]);
    row->addWidget(made[i]);
    row->addWidget(EditFields[i]);
  }
  // The labels are kept so that FilterMouse can tell a press on one of them, which ends DrawHold.
  CallLabel = made[0];
  RSTLabel = made[1];
  NameLabel = made[2];
  OtherLabel = made[3];
  // Alt-A is also bound in the key table. The filter accepts its ShortcutOverride, so the table
  // runs ClearEditButtonClick rather than the mnemonic.
  ClearEditButton = Named(new QPushButton(QStringLiteral("Cle&ar"), Panel3), "ClearEditButton",
                          QStringLiteral("Clear"), QStringLiteral("Clear Fields (Alt-A)"));
  ClearEditButton->setFixedHeight(kPanel3Height - 3);
  ClearEditButton->setFocusPolicy(Qt::TabFocus);
  row->addWidget(ClearEditButton);
  row->addStretch(1);
  return Panel3;
}

void MainWindowUi::BuildStatusBar(QMainWindow& window) {
  StatusBar1 = window.statusBar();
  // Lists the panels in the order the loop below adds them.
  const QString hint = QStringLiteral("Mode / Speed / Capture / Unshift On Space / DCD / Free buffers");
  Named(StatusBar1, "StatusBar1", QStringLiteral("Status"), hint);
  StatusBar1->setSizeGripEnabled(false);
  // Design texts, until activation writes the panels.
  const std::array<QString, kStatusPanels> texts = {QStringLiteral("RTTY"),
                                                    QStringLiteral("45 Baud"),
                                                    QString(),
                                                    QString(),
                                                    QString(),
                                                    QStringLiteral("FrB: 15/8"),
                                                    QString()};
  const std::array<QString, kStatusPanels> descriptions = {
      QStringLiteral("Operating mode"),
      QStringLiteral("Teletype speed"),
      QStringLiteral("Capt while a capture file is open"),
      QStringLiteral("UoS while the receiver returns to letters on a space"),
      QStringLiteral("Carrier detection"),
      QStringLiteral("Sound input buffers free"),
      QStringLiteral("Spare")};
  const std::array<QString, kStatusPanels> roles = {
      QStringLiteral("Mode"),    QStringLiteral("Speed"),
      QStringLiteral("Capture"), QStringLiteral("Unshift On Space"),
      QStringLiteral("DCD"),     QStringLiteral("Free buffers"),
      QStringLiteral("Status")};
  // Panel i is named StatusPanel0 to StatusPanel6. For example, i = 5 gets the text "FrB: 15/8",
  // the role "Free buffers" and the width kStatusPanelWidths[5].
  for (int i = 0; i < kStatusPanels; ++i) {
    auto* panel = Named(new QLabel(texts[static_cast<size_t>(i)], StatusBar1),
                        QStringLiteral("StatusPanel%1").arg(i).toLatin1().constData(),
                        roles[static_cast<size_t>(i)], QString(), descriptions[static_cast<size_t>(i)]);
    panel->setFixedWidth(kStatusPanelWidths[static_cast<size_t>(i)]);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    // Every panel but the last is centred. The last, the spare panel, keeps the label's default
    // left alignment.
    if (i < kStatusPanels - 1) panel->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(panel);
    // The labels are stored so that later status updates can write their text.
    StatusPanels[static_cast<size_t>(i)] = panel;
  }
}

}  // namespace velmora
