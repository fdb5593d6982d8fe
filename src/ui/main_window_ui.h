// The main window's components, built as the design lays them out (names, captions, hints, design heights),
// for the window (main_window.h) to wire. Every component has its design name as objectName, which
// localisation and tests look it up by, and an accessible name: its caption, else its hint, the panes their
// role ("Received text", "Sent text", "Text to send"). From top to bottom: the menu, the toolbar `Panel1`, a
// line, then the splitter with the spectrum `FFTBox`, the receive pane `RxMemo`, the oscillogram
// `PaintBox1`, the macro buttons `Panel2`, the edit fields `Panel3`, the sent pane `Sent` and the input pane
// `Input`, which takes the rest; the status bar `StatusBar1` with its seven panels at the bottom. The
// spectrum and the oscillogram are plain widgets here, to be replaced by their views. Main thread.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <array>

#include "ui/fft_box_view.h"
#include "ui/input_edit.h"
#include "ui/macro_panel.h"
#include "ui/oscillogram_view.h"

namespace velmora {

struct MainWindowUi {
  static constexpr int kDesignWidth = 532;
  static constexpr int kDesignHeight = 451;
  // Design heights in pixels.
  static constexpr int kPanel1Height = 25;
  static constexpr int kBevelHeight = 2;
  static constexpr int kFFTBoxHeight = 50;
  static constexpr int kRxMemoHeight = 91;
  static constexpr int kPaintBoxHeight = 40;
  static constexpr int kPanel3Height = 25;
  static constexpr int kSentHeight = 41;
  static constexpr int kSplitterWidth = 3;
  // Smallest heights the splitters leave: spectrum 20, receive pane and oscillogram 5, sent pane 10; the
  // oscillogram and the edit fields go down to 1 pixel when they are switched off.
  static constexpr int kFFTBoxMinimum = 20;
  static constexpr int kRxMemoMinimum = 5;
  static constexpr int kSentMinimum = 10;
  static constexpr int kStatusPanels = 7;
  static constexpr std::array<int, kStatusPanels> kStatusPanelWidths = {70, 70, 50, 50, 50, 50, 50};

  void Build(QMainWindow& window);

  // Menu.
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* ClearBuffer1 = nullptr;
  QAction* SaveBuffer1 = nullptr;
  QAction* OpenBufferinN1 = nullptr;
  QAction* OpenCaptureFile1 = nullptr;
  QAction* CloseCaptureFile1 = nullptr;
  QAction* SendTextFile1 = nullptr;
  QAction* DecodeFromFile1 = nullptr;
  QAction* SaveSettings1 = nullptr;  // until the setup dialog's Save exists
  QAction* Exit = nullptr;
  QAction* Setup1 = nullptr;
  QMenu* Mode1 = nullptr;
  QActionGroup* ModeGroup = nullptr;
  QAction* RTTY1 = nullptr;
  QAction* ASCII71 = nullptr;
  QAction* ASCII81 = nullptr;
  QAction* DTMF1 = nullptr;
  QMenu* Speed1 = nullptr;
  QActionGroup* SpeedGroup = nullptr;
  QAction* N45Baud1 = nullptr;
  QAction* N48Baud1 = nullptr;
  QAction* N50Baud1 = nullptr;
  QAction* EditMacroses1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* HelpContents1 = nullptr;
  QAction* About1 = nullptr;

  // Toolbar.
  QWidget* Panel1 = nullptr;
  QToolButton* OnTopButton = nullptr;
  QLineEdit* SquelchEdit = nullptr;
  QScrollBar* SquelchUpDown = nullptr;  // 1..99, the up arrow raises it
  QToolButton* SquelchButton = nullptr;
  QLineEdit* DialEdit = nullptr;
  QPushButton* DialButton = nullptr;
  QPushButton* TxButton = nullptr;
  QFrame* Bevel1 = nullptr;

  // Views and panes, in the splitter.
  QSplitter* Splitter = nullptr;
  SpectrumView* FFTBox = nullptr;
  QPlainTextEdit* RxMemo = nullptr;
  OscillogramView* PaintBox1 = nullptr;
  QWidget* LowerBlock = nullptr;  // Panel2, Panel3 and Sent, between the third and the fourth splitter
  MacroPanel* Panel2 = nullptr;
  QWidget* Panel3 = nullptr;
  QLabel* CallLabel = nullptr;
  QLabel* RSTLabel = nullptr;
  QLabel* NameLabel = nullptr;
  QLabel* OtherLabel = nullptr;
  std::array<QLineEdit*, 4> EditFields{};  // E1Edit..E4Edit
  QPushButton* ClearEditButton = nullptr;
  QPlainTextEdit* Sent = nullptr;
  InputEdit* Input = nullptr;

  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, kStatusPanels> StatusPanels{};

 private:
  void BuildMenu(QMainWindow& window);
  QWidget* BuildToolbar(QWidget& parent);
  QWidget* BuildEditFields(QWidget& parent);
  void BuildStatusBar(QMainWindow& window);
};

}  // namespace velmora
