/*
 * Checks the transmit queues: a code queue holding bytes and markers, and an echo queue holding
 * sent bytes. Each queue posts a message to its MainWindowPort on every accepted push, and
 * PostedMessages records those messages. The tests check the capacity limit after the ring has
 * wrapped, first-in-first-out order, how a byte entry differs from a marker, and that Clear
 * empties the echo queue while leaving it usable.
 */
#include "transmit/tx_queues.h"

#include <gtest/gtest.h>

#include <vector>

#include "coding/code_tables.h"

namespace velmora {
namespace {

// Records each posted message id in order, so a test can count pushes and check which message they
// sent.
class PostedMessages : public MainWindowPort {
 public:
  void PostMessage(int message) override { posted.push_back(message); }
  std::vector<int> posted;
};

TEST(TxQueues, AFullQueueDropsTheNextEntryAndKeepsWhatWaits) {
  PostedMessages window;
  TxCodeQueue queue(window);
  // Wrap the ring first, so the limit is checked with the indices away from zero.
  for (int i = 0; i < 700; ++i) ASSERT_TRUE(queue.Push(TxEntry::Byte(i & 0xFF)));
  TxEntry entry;
  for (int i = 0; i < 700; ++i) ASSERT_TRUE(queue.Pop(entry));
  window.posted.clear();

  // Every third entry is a Letters marker, the others bytes: i = 3 gives a marker, and i = 257
  // gives byte 1.
  for (int i = 0; i < TxCodeQueue::kMaxPending; ++i)
    ASSERT_TRUE(queue.Push(i % 3 == 0 ? TxEntry(TxEntry::Marker::Letters) : TxEntry::Byte(i & 0xFF)));
  EXPECT_FALSE(queue.Push(TxEntry::Byte('X')));
  // kMaxPending entries fit, so the expectations fix it at 1023.
  EXPECT_EQ(queue.Count(), 1023);
  EXPECT_EQ(window.posted.size(), 1023u);  // one WM_TX_PUMP per accepted entry, none for the dropped one
  EXPECT_EQ(window.posted.back(), WM_TX_PUMP);

  for (int i = 0; i < TxCodeQueue::kMaxPending; ++i) {
    ASSERT_TRUE(queue.Pop(entry));
    // For example, i = 300 must come back as a marker and i = 301 as byte 45.
    ASSERT_EQ(entry.Code(), i % 3 == 0 ? MarkLetters : i & 0xFF) << "at " << i;
    ASSERT_EQ(entry.IsByte(), i % 3 != 0) << "at " << i;
  }
  EXPECT_FALSE(queue.Pop(entry));
}

TEST(TxQueues, AnEntryTellsBytesFromMarkers) {
  EXPECT_TRUE(TxEntry::Byte(0).IsByte());  // NUL is a byte (ASCII padding), not a marker
  EXPECT_EQ(TxEntry::Byte(0xFF).AsByte(), 0xFF);
  EXPECT_EQ(TxEntry::Byte(0xFF).Code(), 255);
  const TxEntry end = TxEntry::Marker::End;
  EXPECT_FALSE(end.IsByte());
  EXPECT_TRUE(end.Is(TxEntry::Marker::End));
  EXPECT_FALSE(end.Is(TxEntry::Marker::Letters));
  EXPECT_EQ(end.Code(), MarkEnd);
  // A marker and a byte with the same numeric code compare unequal, so equality also depends on
  // the kind.
  EXPECT_NE(TxEntry(TxEntry::Marker::Figures), TxEntry::Byte(static_cast<uint8_t>(MarkFigures)));
}

TEST(TxQueues, SentEchoPostsItsOwnMessageAndClearEmpties) {
  PostedMessages window;
  SentEchoQueue queue(window);
  ASSERT_TRUE(queue.Push('A'));
  ASSERT_TRUE(queue.Push(0x08));
  EXPECT_EQ(window.posted, (std::vector<int>{WM_SENT_ECHO, WM_SENT_ECHO}));
  // Drops 'A' and the backspace byte; a later push and pop still work.
  queue.Clear();
  uint8_t byte = 0;
  EXPECT_FALSE(queue.Pop(byte));
  ASSERT_TRUE(queue.Push('B'));
  ASSERT_TRUE(queue.Pop(byte));
  EXPECT_EQ(byte, 'B');
}

}  // namespace
}  // namespace velmora
