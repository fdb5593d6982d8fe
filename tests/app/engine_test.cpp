// The engine aggregate: message dispatch, the timer's transmit duties, the default macros and macros sent
// through the engine.
#include "app/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_driver.h"
#include "core/messages.h"
#include "engine_driver_support.h"

namespace velmora {
namespace {

TEST(Engine, DispatchesItsMessagesAndIgnoresTheReservedOnes) {
  EngineDriver driver;
  Engine& engine = driver.engine();
  EXPECT_TRUE(engine.HandleMessage(0x8194));
  EXPECT_TRUE(engine.HandleMessage(0x8197));
  EXPECT_FALSE(engine.HandleMessage(0x0400));
  EXPECT_TRUE(engine.HandleMessage(WM_TX_OFF));  // not transmitting: no effect
  EXPECT_EQ(engine.transmitter().State(), TxState::Off);
  EXPECT_FALSE(driver.output().IsOpen());

  // Other programs switch the transmitter on and off by message.
  engine.HandleMessage(WM_TX_ON);
  EXPECT_NE(engine.transmitter().State(), TxState::Off);
  EXPECT_TRUE(driver.engine().Status().txButtonDown);
  driver.RunFor(300);
  engine.HandleMessage(WM_TX_OFF);
  EXPECT_FALSE(driver.engine().Status().txButtonDown);
  ASSERT_TRUE(driver.RunUntilTxOff(5000));
}

TEST(Engine, TheTimerAloneCarriesATransmissionWhenMessagesAreLost) {
  EngineDriver driver;
  Transmitter& tx = driver.transmitter();
  driver.Type("TEST");
  // Every posted message is lost unhandled: only the 100 ms ticks drive the pump, the writer and the echo.
  int dropped = 0;
  for (int ms = 0; ms < 30000 && tx.State() != TxState::Off; ms += 10) {
    dropped += driver.DropPendingMessages();
    driver.SleepMs(10);
  }
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(tx.State(), TxState::Off);
  // The echo may trail by a tick per character; let the ticks finish it.
  for (int ms = 0; ms < 1000; ms += 10) {
    driver.DropPendingMessages();
    driver.SleepMs(10);
  }
  EXPECT_EQ(driver.sent().Text(), "TEST");
}

TEST(Engine, TypingHoldCountsDownOncePerTick) {
  EngineDriver driver;
  driver.Type("A");
  EXPECT_EQ(driver.engine().run().TypingHold, 10);
  driver.engine().Timer1Tick();
  driver.engine().Timer1Tick();
  EXPECT_EQ(driver.engine().run().TypingHold, 8);
}

TEST(Engine, DefaultMacros) {
  EngineDriver driver;
  const auto& macros = driver.engine().Macros();
  EXPECT_EQ(macros[0], "~[cl]`[rx]");
  EXPECT_EQ(macros[1], "Macro for F1");
  EXPECT_EQ(macros[12], "Macro for F12");
  EXPECT_EQ(macros[13], "Macro for Ctrl-F1");
  EXPECT_EQ(macros[24], "Macro for Ctrl-F12");
  EXPECT_EQ(macros[25], "Macro for Alt-F1");
  EXPECT_EQ(macros[36], "Macro for Alt-F12");
}

TEST(EngineMacros, EscClearsAtOnceAndEndsAfterWhatWasQueued) {
  EngineDriver driver;
  driver.Type("RYRYRYRYRYRYRYRYRYRY");
  driver.RunFor(400);
  const int sentBefore = driver.transmitter().SentPointer();
  ASSERT_GT(sentBefore, 0);
  driver.transmitter().SendMacro(0);
  // ~[cl] emptied the pane and the queue; the deferred rx is reached at once and queues the end.
  EXPECT_EQ(driver.input().Text(), "");
  ASSERT_TRUE(driver.RunUntilTxOff(10000));
  EXPECT_EQ(driver.sent().Text(), std::string("RYRYRYRYRYRYRYRYRYRY").substr(0, driver.sent().Text().size()));
  EXPECT_LE(static_cast<int>(driver.sent().Text().size()), sentBefore);
  EXPECT_EQ(driver.output().OpenCount(), 1);  // nothing restarted it
}

TEST(EngineMacros, TxAtTheStartSwitchesOnBeforeTheTextIsInserted) {
  EngineDriver driver;
  driver.engine().Macros()[1] = "~[tx]K";  // one character alone would not start a transmission
  driver.transmitter().SendMacro(1);
  EXPECT_NE(driver.transmitter().State(), TxState::Off);
  EXPECT_TRUE(driver.input().Focused());
  ASSERT_TRUE(driver.RunUntilTxOff(10000));
  EXPECT_EQ(driver.sent().Text(), "K");
}

TEST(EngineMacros, AnImmediateRxEndsTheRunningTransmissionFirst) {
  EngineDriver driver;
  driver.engine().Macros()[2] = "~[rx]BK";
  driver.Type("CQ");
  driver.RunFor(300);
  driver.transmitter().SendMacro(2);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.sent().Text() == "CQBK"; }, 20000)) << driver.sent().Text();
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  EXPECT_EQ(driver.output().OpenCount(), 2);  // a second transmission carried the macro's text
}

TEST(EngineMacros, ADeferredTokenTypedByHandRunsWhenTransmissionReachesIt) {
  EngineDriver driver;
  driver.transmitter().TxOn();
  driver.RunFor(100);
  // Idle and caught up: every further key is taken at once.
  ASSERT_EQ(driver.transmitter().CodeQueue().Count(), 0);
  ASSERT_FALSE(driver.transmitter().EndRequested());
  driver.Type("DE`[rx]");
  ASSERT_TRUE(driver.RunUntilTxOff(10000));
  EXPECT_EQ(driver.sent().Text(), "DE");
  EXPECT_EQ(driver.input().Text(), "DE");
}

// A deferred token is held while it may still be being typed; once typing has stopped and no more text is on
// its way into the pane, a token that never closes ends at the end of the text.
TEST(EngineMacros, ADeferredTokenThatNeverClosesEndsAtTheEndOfTheTextOnceTypingStops) {
  {
    SCOPED_TRACE("typed by hand, closed while the typing hold runs");
    EngineDriver driver;
    driver.transmitter().TxOn();
    driver.RunFor(100);
    driver.Type("CQ `[r");
    ASSERT_EQ(driver.transmitter().SentPointer(), 3);  // the token is at the send point
    driver.RunFor(500);
    EXPECT_EQ(driver.input().Text(), "CQ `[r");  // held, not cut into a token "r" and the text "x]"
    driver.Type("x]");
    ASSERT_TRUE(driver.RunUntilTxOff(10000));
    EXPECT_EQ(driver.sent().Text(), "CQ ");
  }
  {
    SCOPED_TRACE("typed by hand, never closed");
    EngineDriver driver;
    driver.transmitter().TxOn();
    driver.RunFor(100);
    driver.Type("CQ `[rx");
    ASSERT_TRUE(driver.RunUntilTxOff(10000));
    EXPECT_EQ(driver.sent().Text(), "CQ ");
    EXPECT_EQ(driver.input().Text(), "CQ ");
  }
  {
    SCOPED_TRACE("inserted text, as the command-line tool sends it");
    const std::vector<int16_t> samples = TransmitTextToSamples(Settings{}, "HELLO `[rx");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(DecodeWithReceiveChain(Settings{}, samples), "HELLO ");
  }
}

TEST(EngineMacros, TimesAndEditFieldsComeFromTheEngine) {
  EngineDriver driver;
  driver.engine().EditFields()[2] = "ANNA";
  driver.engine().Macros()[3] = "~[tl]/~[tu] ~[e3]";
  driver.SleepMs((62 * 60 + 5) * 1000);  // virtual time 01:02:05 local
  driver.transmitter().SendMacro(3);
  EXPECT_EQ(driver.input().Text(), "01:02/00:02 ANNA");
  driver.engine().ClearEditFields();
  EXPECT_EQ(driver.engine().EditFieldText(2), "");
}

TEST(EngineMacros, AMacroChosenWhileThePumpRunsIsInsertedWhenItHasFinished) {
  // A deferred token that chooses a macro runs inside the pump: the macro's text must not be lost.
  EngineDriver driver;
  Engine& engine = driver.engine();
  engine.Macros()[4] = "XY";
  struct MacroFromPump : MacroActions {
    Engine& engine;
    explicit MacroFromPump(Engine& e) : engine(e) {}
    void ClearTxBuffer() override { engine.ClearTxBuffer(); }
    void ClearRxPane() override {}
    void ClearSentPane() override {}
    void ClearEditFields() override {}
    std::string EditFieldText(int) override { return {}; }
    std::string MacroText(int n) override { return engine.MacroText(n); }
    void RequestEnd() override { engine.RequestEnd(); }
    void RequestStart() override {
      engine.transmitter().SendMacro(4);  // as if the user chose a macro while the pump waits in a dialog
    }
    ClockPort& Clock() override { return engine.Clock(); }
  } actions(engine);
  engine.transmitter().SetMacroActions(actions);
  driver.Type("AB`[tx]C");
  ASSERT_TRUE(driver.RunUntilTxOff(20000));
  engine.transmitter().SetMacroActions(engine);
  EXPECT_NE(driver.sent().Text().find("XY"), std::string::npos) << driver.sent().Text();
}

}  // namespace
}  // namespace velmora
