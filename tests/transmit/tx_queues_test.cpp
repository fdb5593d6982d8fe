#include "transmit/tx_queues.h"

#include <gtest/gtest.h>

#include <vector>

#include "coding/code_tables.h"

namespace velmora {
namespace {

class PostedMessages : public MainWindowPort {
 public:
  void PostMessage(int message) override { posted.push_back(message); }
  std::vector<int> posted;
};

TEST(TxQueues, AFullQueueDropsTheNextEntryAndKeepsWhatWaits) {
  PostedMessages window;
  TxCodeQueue queue(window);
  // Wrap the ring first, so the limit is checked with the indices away from zero.
  for (int i = 0; i < 700; ++i) ASSERT_TRUE(queue.Push(i & 0xFF));
  int entry = 0;
  for (int i = 0; i < 700; ++i) ASSERT_TRUE(queue.Pop(entry));
  window.posted.clear();

  for (int i = 0; i < TxCodeQueue::kMaxPending; ++i)
    ASSERT_TRUE(queue.Push(i % 3 == 0 ? MarkLetters : i & 0xFF));
  EXPECT_FALSE(queue.Push('X'));
  EXPECT_EQ(queue.Count(), 1023);
  EXPECT_EQ(window.posted.size(), 1023u);  // one WM_TX_PUMP per accepted entry, none for the dropped one
  EXPECT_EQ(window.posted.back(), WM_TX_PUMP);

  for (int i = 0; i < TxCodeQueue::kMaxPending; ++i) {
    ASSERT_TRUE(queue.Pop(entry));
    ASSERT_EQ(entry, i % 3 == 0 ? MarkLetters : i & 0xFF) << "at " << i;
  }
  EXPECT_FALSE(queue.Pop(entry));
}

TEST(TxQueues, SentEchoPostsItsOwnMessageAndClearEmpties) {
  PostedMessages window;
  SentEchoQueue queue(window);
  ASSERT_TRUE(queue.Push('A'));
  ASSERT_TRUE(queue.Push(0x08));
  EXPECT_EQ(window.posted, (std::vector<int>{WM_SENT_ECHO, WM_SENT_ECHO}));
  queue.Clear();
  uint8_t byte = 0;
  EXPECT_FALSE(queue.Pop(byte));
  ASSERT_TRUE(queue.Push('B'));
  ASSERT_TRUE(queue.Pop(byte));
  EXPECT_EQ(byte, 'B');
}

}  // namespace
}  // namespace velmora
