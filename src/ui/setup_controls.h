// The setup dialog's controls that its logic reads and fills, shared by the files that build and run it. Only
// setup_form.cpp and setup_pages.cpp include this.
#pragma once

#include "ui/setup_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace velmora {

struct SetupForm::Controls {
  QTabWidget* pages = nullptr;  // PageControl1
  QWidget* interfacePage = nullptr;

  // "Interface"
  QComboBox* inCard = nullptr;   // InCardNumBox
  QComboBox* outCard = nullptr;  // OutCardNumBox
  QComboBox* nominal = nullptr;  // NominalFreqBox
  QLineEdit* inRate = nullptr;   // InSamplingRateEdit
  QLineEdit* outRate = nullptr;  // OutSamplingRateEdit
  QCheckBox* duplex = nullptr;   // DuplexCardBox

  // "Text"
  QRadioButton* english = nullptr;
  QRadioButton* russian = nullptr;
  QRadioButton* swedish = nullptr;
  QCheckBox* unshiftOnSpace = nullptr;    // UosBox
  QCheckBox* nilAsBackspace = nullptr;    // UseNilAsBsBox
  QCheckBox* wholeWord = nullptr;         // WholeWordBox
  QCheckBox* unshiftOnSilence = nullptr;  // UnshiftOnSilBox

  // "View"
  QCheckBox* showOscillogram = nullptr;  // ShowOcsBox
  QCheckBox* showEditFields = nullptr;   // ShowEditBox
  QCheckBox* logOscillogram = nullptr;   // LogOscBox
  QCheckBox* logSpectrum = nullptr;      // LogSpecBox
  QCheckBox* showSent = nullptr;         // ShowSentBox
  QComboBox* macroRows = nullptr;        // NumOfMacroBox

  // "Data Exchange"
  QComboBox* port = nullptr;     // DataExBox
  QComboBox* speed = nullptr;    // ExSpeedBox (free text)
  QComboBox* channel = nullptr;  // ExCanalBox

  // "Receiver"
  QRadioButton* trackingReceiver = nullptr;
  QRadioButton* classicReceiver = nullptr;
  QRadioButton* normDtmf = nullptr;
  QRadioButton* classicDtmf = nullptr;

  QPushButton* ok = nullptr;  // SetupOK
  QPushButton* apply = nullptr;
  QPushButton* save = nullptr;
  QPushButton* cancel = nullptr;
};

}  // namespace velmora
