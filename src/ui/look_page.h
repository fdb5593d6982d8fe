// The "Fonts && colors" page of the setup dialog: a sample of each pane, view and the macro buttons in the
// look the main window has, and the "Set" buttons that change a sample through Qt's font and colour dialogs.
// The page keeps the stored values themselves (FontSettings, colour values), not what Qt made of them, so a
// look the user did not touch goes back exactly as it came, system colours included. Confirming a dialog sets
// the page's changed flag; the setup dialog's Apply takes the looks only while the flag is set. Main thread.
#pragma once

#include <QWidget>
#include <optional>

#include "core/settings.h"
#include "core/settings_file.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace velmora {

class LookPage : public QWidget {
  Q_OBJECT

 public:
  // The sent part of the transmit pane's sample: "Sample of sent text ABCD" and four Cyrillic capitals.
  static constexpr int kSentSampleLength = 29;

  explicit LookPage(QWidget* parent = nullptr);

  // The samples take the main window's look; the changed flag is cleared.
  void Fill(const Appearance& appearance, int sentColour);
  // Whether a font or colour dialog was confirmed since Fill or ClearChanged.
  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }
  // The samples' fonts, backgrounds and sent colour into `appearance` and `sentColour`.
  void WriteLooks(Appearance& appearance, int& sentColour) const;

 private:
  enum class FontEffects { kWith, kWithout };

  QPushButton* AddSetButton(const char* name, const char* labelName, const char* caption);
  void BuildLayout();
  void ConnectButtons();
  std::optional<FontSettings> AskFont(const FontSettings& start, FontEffects effects, const QString& title);
  std::optional<int> AskColour(int start, const QString& title);
  void ShowSamples();

  PaneLook rx_;
  PaneLook sent_;
  PaneLook tx_;
  int sentColour_ = kColorGrey;
  int spectrumBackground_ = kColorWhite;
  int oscillogramBackground_ = kColorWhite;
  FontSettings buttonFont_;
  bool changed_ = false;

  QTextEdit* rxSample_;
  QTextEdit* sentSample_;
  QTextEdit* txSample_;
  QFrame* spectrumSample_;
  QFrame* oscillogramSample_;
  QPushButton* buttonSample_;
};

}  // namespace velmora
