/*
 * Gives every control that has a buddy label the label's caption, without accelerator marks, as
 * its accessible name.
 */
#include "ui/widget_names.h"

#include <QLabel>
#include <QWidget>

namespace velmora {

QString CaptionWithoutAccelerators(const QString& caption) {
  QString result;
  result.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;  // "&x" says "x", "&&" says "&"
    result += caption[i];
  }
  // A lone "&" at the end is kept.
  return result.trimmed();
}

// Searches every QLabel under root at any depth, so call it after the buddies are set.
void NameControlsByTheirLabels(QWidget& root) {
  for (QLabel* label : root.findChildren<QLabel*>()) {
    if (QWidget* control = label->buddy())
      control->setAccessibleName(CaptionWithoutAccelerators(label->text()));
  }
}

}  // namespace velmora
