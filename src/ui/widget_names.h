// Names for screen readers. A control without a caption of its own (a list, an edit, a "Set" button beside a
// label that says what it sets) is announced by the label that stands for it: the label is the control's
// buddy label, and the control's accessible name is the label's text. The dialogs call this after building
// and again after localisation, so the names follow the captions. Main thread.
#pragma once

#include <QString>

class QWidget;

namespace velmora {

// A caption as a screen reader should say it: "&" accelerator marks removed, "&&" shown as "&".
QString CaptionWithoutAccelerators(const QString& caption);

// Every label under `root` that has a buddy gives the buddy its caption as accessible name.
void NameControlsByTheirLabels(QWidget& root);

}  // namespace velmora
