// The window's adapters between the engine and Qt: stored colours, the code pages, the read-only
// views that mirror the engine's text models, and the input pane on the editor with its byte offsets.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "core/settings_file.h"
#include "core/text_model.h"
#include "ui/code_page_text.h"
#include "ui/input_edit.h"
#include "ui/input_pane_adapter.h"
#include "ui/text_mirror.h"
#include "ui/win_colour.h"

namespace velmora {
namespace {

// What a view shows of model bytes: one line break per CR LF, lone CR or lone LF.
QString Shown(const std::string& bytes, const CodePageText& codec) {
  QString text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      text += QChar(u'\n');
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += codec.Decode(std::string_view(&bytes[i], 1));
    }
  }
  return text;
}

class MirrorListener : public TextListener {
 public:
  explicit MirrorListener(TextMirror& mirror) : mirror_(mirror) {}
  void OnTextChanged(const TextChange& change) override { mirror_.Apply(change); }

 private:
  TextMirror& mirror_;
};

// The editor's client, recording what reached it; a key is swallowed when the test says so.
class RecordingClient : public InputEditClient {
 public:
  KeyVerdict InputKeyDown(int key) override {
    keys.push_back(key);
    return key == swallow ? KeyVerdict::Swallow : KeyVerdict::Apply;
  }
  void InputBeforeChange() override { ++before; }
  void InputChange() override { ++after; }
  int SentPositions() const override { return 0; }
  std::vector<int> keys;
  int before = 0;
  int after = 0;
  int swallow = -1;
};

}  // namespace

class AdaptersTest : public QObject {
  Q_OBJECT
 private slots:
  void coloursConvertBothWaysWithTheTwoSystemColours();
  void codePagesKeepOneByteForOneCharacter();
  void mirrorsShowExactlyWhatTheModelsHold();
  void mirrorsFollowTheBottomAndKeepTheUsersPlace();
  void inputPaneTranslatesByteOffsetsAroundLineBreaks();
  void inputPaneColoursTheSentPartOnly();
  void inputEditRoutesKeysAndKeepsToTheCodePage();
};

void AdaptersTest::coloursConvertBothWaysWithTheTwoSystemColours() {
  QPalette palette;
  palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
  palette.setColor(QPalette::Base, QColor(4, 5, 6));
  const std::vector<std::pair<int, QColor>> cases = {
      {255, QColor(255, 0, 0)},
      {32768, QColor(0, 128, 0)},
      {16711680, QColor(0, 0, 255)},
      {8421504, QColor(128, 128, 128)},
      {16777215, QColor(255, 255, 255)},
      {0x00123456, QColor(0x56, 0x34, 0x12)},
      {kColorWindowText, QColor(1, 2, 3)},
      {kColorWindow, QColor(4, 5, 6)},
  };
  for (const auto& [value, colour] : cases) {
    QCOMPARE(ColourFromWindows(value, palette), colour);
    if (value >= 0) QCOMPARE(WindowsFromColour(colour), value);
  }
}

void AdaptersTest::codePagesKeepOneByteForOneCharacter() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const int alphabet : {kAlphabetEnglish, kAlphabetRussian, kAlphabetSwedish}) {
    const CodePageText codec(alphabet);
    const QString text = codec.Decode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(codec.Encode(text), all);
  }
  const CodePageText russian(kAlphabetRussian);
  const CodePageText english(kAlphabetEnglish);
  QCOMPARE(russian.Decode("\xC0\xDF"), QStringLiteral("АЯ"));
  QCOMPARE(english.Decode("\xE9\x80"), QStringLiteral("é€"));
  QCOMPARE(english.Encode(QStringLiteral("aЖb")), std::string("a?b"));
  // What is typed or pasted stays one character per byte: a character outside the page, or a pair of
  // surrogates, becomes one "?".
  QCOMPARE(english.Representable(QStringLiteral("a\U0001F600bЖ€")), QStringLiteral("a?b?€"));
  QCOMPARE(russian.Representable(QStringLiteral("Жé\n")), QStringLiteral("Ж?\n"));
}

void AdaptersTest::mirrorsShowExactlyWhatTheModelsHold() {
  const CodePageText codec(kAlphabetRussian);
  QPlainTextEdit rxView;
  QPlainTextEdit sentView;
  TextMirror rxMirror(rxView, codec);
  TextMirror sentMirror(sentView, codec);
  MirrorListener rxListener(rxMirror);
  MirrorListener sentListener(sentMirror);
  ReceivedText received;
  SentText sent;
  received.SetListener(&rxListener);
  sent.SetListener(&sentListener);
  const auto same = [&] {
    return rxView.toPlainText() == Shown(received.Text(), codec) &&
           sentView.toPlainText() == Shown(sent.Text(), codec);
  };

  received.AppendShown("CQ\r\nDE \xC0\xC1");
  QVERIFY(same());
  received.DeleteLastCharacter();
  received.AppendShown("\r\n");
  received.DeleteLastCharacter();  // a CR LF goes as one
  QVERIFY(same());
  // The sent echo plays CR and LF one at a time, and a backspace deletes one byte, LF before CR.
  for (const char c : std::string("AB\r\nCD\rE")) {
    sent.AppendPlayed(c);
    QVERIFY(same());
  }
  for (int i = 0; i < 5; ++i) {
    sent.DeleteLastByte();
    QVERIFY2(same(), qPrintable(sentView.toPlainText()));
  }
  // Past 25000 characters whole lines leave the top; the view loses exactly those.
  const std::string line = std::string(70, 'R') + "\r\n";
  for (int i = 0; i < 400; ++i) received.AppendShown(line);
  QVERIFY(!received.RxOverflowText().empty());
  QVERIFY(same());
  for (int i = 0; i < 60; ++i) sent.AppendPlayed(i % 7 == 6 ? '\r' : 'x');
  QVERIFY(same());
  received.Clear();
  QVERIFY(same());
  QCOMPARE(rxView.document()->characterCount(), 1);
}

void AdaptersTest::mirrorsFollowTheBottomAndKeepTheUsersPlace() {
  const CodePageText codec;
  QPlainTextEdit view;
  view.resize(300, 120);
  view.show();
  TextMirror mirror(view, codec);
  MirrorListener listener(mirror);
  ReceivedText received;
  received.SetListener(&listener);
  QScrollBar& bar = *view.verticalScrollBar();
  for (int i = 0; i < 100; ++i) received.AppendShown("LINE " + std::to_string(i) + "\r\n");
  QVERIFY(bar.maximum() > 0);
  QCOMPARE(bar.value(), bar.maximum());  // at the bottom: the view follows

  // The user scrolls up and selects a word: arriving text neither moves the view nor the selection.
  bar.setValue(80);
  QTextCursor selection = view.textCursor();
  selection.setPosition(view.document()->findBlockByNumber(82).position());
  selection.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
  view.setTextCursor(selection);
  received.AppendShown("MORE\r\n");
  QCOMPARE(bar.value(), 80);
  QCOMPARE(view.textCursor().selectedText(), QStringLiteral("LINE"));
  QCOMPARE(view.textCursor().selectionStart(), view.document()->findBlockByNumber(82).position());

  // Lines trimmed from the top: the line the user reads stays the first one shown, the selection on its word.
  const QString firstShown = view.document()->findBlockByNumber(bar.value()).text();
  const std::string filler = std::string(250, 'F') + "\r\n";
  while (received.RxOverflowText().empty()) received.AppendShown(filler);
  QVERIFY(bar.value() < 80);
  QCOMPARE(view.document()->findBlockByNumber(bar.value()).text(), firstShown);
  QCOMPARE(view.textCursor().selectedText(), QStringLiteral("LINE"));
  QCOMPARE(view.textCursor().block().text(), QStringLiteral("LINE 82"));
}

void AdaptersTest::inputPaneTranslatesByteOffsetsAroundLineBreaks() {
  const CodePageText codec(kAlphabetRussian);
  InputEdit edit;
  edit.SetCodec(codec);
  InputPaneAdapter pane(edit, codec);
  const std::string bytes = "AB\r\nC\xC0\xC1\r\n\r\nF";
  pane.ReplaceSelection(bytes);
  QCOMPARE(edit.toPlainText(), QStringLiteral("AB\nCАБ\n\nF"));
  QCOMPARE(pane.CharCount(), static_cast<int>(bytes.size()));
  QCOMPARE(pane.SelStart(), static_cast<int>(bytes.size()));  // the caret after the inserted text
  for (int start = 0; start <= pane.CharCount(); ++start) {
    for (int length = 0; start + length <= pane.CharCount() + 1; ++length) {
      QCOMPARE(pane.TextRange(start, length),
               bytes.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    }
  }
  for (const int offset : {0, 2, 4, 7, 9, 11, 12})
    QCOMPARE(pane.OffsetOf(pane.PlaceOf(offset).position), offset);
  QVERIFY(pane.PlaceOf(3).insideBreak);

  pane.SetSelection(4, 3);
  QCOMPARE(pane.SelStart(), 4);
  QCOMPARE(pane.SelLength(), 3);
  QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("CАБ"));
  pane.DeleteFirstBytes(4);  // the finished first line leaves; the selection moves back with its text
  QCOMPARE(pane.TextRange(0, 100), std::string("C\xC0\xC1\r\n\r\nF"));
  QCOMPARE(pane.SelStart(), 0);
  QCOMPARE(pane.SelLength(), 3);
  pane.ReplaceSelection("x\ny\rz");  // lone line ends still break the line
  QCOMPARE(edit.toPlainText(), QStringLiteral("x\ny\nz\n\nF"));
  pane.Clear();
  QCOMPARE(pane.CharCount(), 0);
  QCOMPARE(pane.TextRange(0, 5), std::string());
}

void AdaptersTest::inputPaneColoursTheSentPartOnly() {
  const CodePageText codec;
  InputEdit edit;
  InputPaneAdapter pane(edit, codec);
  const QColor grey(128, 128, 128);
  pane.SetSentColour(grey);
  pane.ReplaceSelection("ABC\r\nDEF");
  const auto coloured = [&](int position) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(position + 1);  // the format of the character before the cursor
    return cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush) &&
           cursor.charFormat().foreground().color() == grey;
  };
  const int characters = edit.document()->characterCount() - 1;
  pane.ColourSent(6);  // "ABC\r\nD": positions 0..4
  // Line breaks carry no colour of their own; every character does.
  const auto isBreak = [&](int position) {
    return edit.document()->characterAt(position) == QChar::ParagraphSeparator;
  };
  for (int position = 0; position < characters; ++position)
    if (!isBreak(position)) QCOMPARE(coloured(position), position < 5);
  QCOMPARE(pane.SentPositions(), 5);
  pane.ColourSent(5);  // a backspace over sent text gives the character back
  for (int position = 0; position < characters; ++position)
    if (!isBreak(position)) QCOMPARE(coloured(position), position < 4);

  // Text typed at the end after the sent part is not coloured.
  RecordingClient client;
  edit.SetClient(&client);
  pane.ColourSent(pane.CharCount());
  pane.SetSelection(pane.CharCount(), 0);
  QTest::keyClicks(&edit, "gh");
  QCOMPARE(edit.toPlainText(), QStringLiteral("ABC\nDEFgh"));
  QVERIFY(coloured(6));
  QVERIFY(!coloured(7));
  QVERIFY(!coloured(8));
  const QColor darker(64, 64, 64);
  pane.SetSentColour(darker);  // a new sent colour recolours what is sent already
  QTextCursor first(edit.document());
  first.setPosition(1);
  QCOMPARE(first.charFormat().foreground().color(), darker);
  pane.ClearColouring();
  for (int position = 0; position < 9; ++position) QVERIFY(!coloured(position));
}

void AdaptersTest::inputEditRoutesKeysAndKeepsToTheCodePage() {
  const CodePageText codec;
  InputEdit edit;
  edit.SetCodec(codec);
  RecordingClient client;
  edit.SetClient(&client);
  QTest::keyClicks(&edit, "ab");
  QCOMPARE(client.keys, (std::vector<int>{0, 0}));
  QCOMPARE(client.before, 2);
  QCOMPARE(client.after, 2);

  client.swallow = kKeyDelete;
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  QCOMPARE(edit.toPlainText(), QStringLiteral("ab"));  // swallowed: the pane never saw it
  QCOMPARE(client.keys.back(), kKeyDelete);
  QCOMPARE(client.after, 3);  // Home went through, Delete did not

  // Ctrl-Backspace deletes one character, as the handler counted; Shift-Enter breaks the line like Enter.
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClicks(&edit, " word");
  QTest::keyClick(&edit, Qt::Key_Backspace, Qt::ControlModifier);
  QCOMPARE(client.keys.back(), kKeyBackspace);
  QCOMPARE(edit.toPlainText(), QStringLiteral("ab wor"));
  QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
  QCOMPARE(edit.document()->blockCount(), 2);
  QVERIFY(!edit.toPlainText().contains(QChar::LineSeparator));

  // Typed and pasted text outside the code page becomes "?", one per character; pasting goes to the
  // handler as a key first, so the caret goes to the send point.
  QKeyEvent zhe(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ж"));  // the page lacks it
  QApplication::sendEvent(&edit, &zhe);
  const size_t keysBefore = client.keys.size();
  QApplication::clipboard()->setText(QStringLiteral("x\U0001F600\r\ny"));
  edit.paste();
  QCOMPARE(client.keys.size(), keysBefore + 1);
  QCOMPARE(edit.toPlainText(), QStringLiteral("ab wor\n?x?\ny"));

  // Copying and selecting everything leave the caret where the user put it.
  const size_t keysBeforeCopy = client.keys.size();
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(client.keys.size(), keysBeforeCopy);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab wor\n?x?\ny"));
}

}  // namespace velmora

QTEST_MAIN(velmora::AdaptersTest)
#include "adapters_test.moc"
