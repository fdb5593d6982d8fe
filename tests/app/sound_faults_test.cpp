// The sound devices failing as a whole session meets it, through the deterministic driver: a sound server
// that dies under a transmission or under both devices gives one message, reception comes back by itself once
// a device is there again, nothing typed is lost, a device that stays broken is not reported after every
// transmission, and a device that worked again makes its next failure news.
#include "app/sound_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_driver.h"

namespace velmora {
namespace {

// The server goes away: no device is listed any more, and what was open is lost.
void KillServer(EngineDriver& driver) {
  driver.audioInput().deviceCount = 0;
  driver.output().deviceCount = 0;
  if (driver.audioInput().IsOpen()) driver.audioInput().Lose();
  if (driver.output().IsOpen()) driver.output().Lose();
}

void RestartServer(EngineDriver& driver) {
  driver.audioInput().deviceCount = 1;
  driver.output().deviceCount = 1;
}

std::vector<std::string> Shown(EngineDriver& driver) {
  std::vector<std::string> texts;
  for (const RecordedMessage& m : driver.messages().shown) texts.push_back(m.text);
  return texts;
}

constexpr int kReopenMs = AudioCapture::kReopenTicks * EngineDriver::kTickMs;

TEST(SoundFaults, AServerDyingUnderATransmissionGivesOneMessageAndEverythingComesBack) {
  const std::string text = "CQ CQ DE VELMORA RYRYRY K";
  EngineDriver driver;  // half duplex: the input is closed while transmitting and reopened after
  driver.engine().Activate();
  driver.Type(text);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.sent().Text().size() >= 4; }, 30000));
  KillServer(driver);
  driver.RunFor(3 * kReopenMs);  // the transmission ends, the input's reopening fails, and is tried again
  EXPECT_EQ(Shown(driver),
            std::vector<std::string>({"  Sound output device lost:  No device driver is present"}));
  EXPECT_EQ(driver.transmitter().State(), TxState::Off);
  EXPECT_FALSE(driver.engine().capture().IsOpen());
  EXPECT_TRUE(driver.engine().capture().Lost());

  RestartServer(driver);
  driver.RunFor(kReopenMs + EngineDriver::kTickMs);
  EXPECT_TRUE(driver.engine().capture().IsOpen()) << "reception comes back by itself";
  driver.engine().ToggleTx();
  ASSERT_TRUE(driver.RunUntilTxOff(60000));
  EXPECT_EQ(driver.sent().Text(), text);  // every character once, in order
  EXPECT_EQ(driver.messages().shown.size(), 1u);
}

TEST(SoundFaults, BothDevicesLostGiveOneMessageAndAWorkingDeviceMakesTheNextFailureNews) {
  Settings settings;
  settings.UseDuplex = true;
  EngineDriver driver(settings);
  driver.engine().Activate();
  ASSERT_TRUE(driver.output().IsOpen());
  driver.RunFor(1000);
  KillServer(driver);
  driver.RunFor(3 * kReopenMs);
  ASSERT_EQ(driver.messages().shown.size(), 1u) << Shown(driver)[1];
  EXPECT_NE(driver.messages().shown[0].text.find("device lost"), std::string::npos);

  RestartServer(driver);
  driver.RunFor(kReopenMs + EngineDriver::kTickMs);
  ASSERT_TRUE(driver.audioInput().IsOpen());
  driver.audioInput().Lose();  // a new incident, after the input worked again
  driver.RunFor(1000);
  EXPECT_EQ(Shown(driver).back(), "  Sound input device lost:  No device driver is present");
  EXPECT_EQ(driver.messages().shown.size(), 2u);
}

TEST(SoundFaults, AnIdleDuplexOutputIsClosedWithALostInputAndOpenedAgainWithIt) {
  // The server went away while nothing played: only the input notices (the fake output stays open, as a dead
  // stream that nobody writes to does).
  Settings settings;
  settings.UseDuplex = true;
  EngineDriver driver(settings);
  driver.engine().Activate();
  ASSERT_TRUE(driver.output().IsOpen());
  driver.audioInput().deviceCount = 0;
  driver.audioInput().Lose();
  driver.RunFor(1000);
  EXPECT_FALSE(driver.output().IsOpen()) << "closed with the input";

  driver.audioInput().deviceCount = 1;
  driver.RunFor(kReopenMs + EngineDriver::kTickMs);
  ASSERT_TRUE(driver.audioInput().IsOpen());
  EXPECT_TRUE(driver.output().IsOpen()) << "opened again with the input, before anything is typed";
  EXPECT_EQ(driver.output().OpenCount(), 2);
  driver.Type("CQ DE VELMORA");
  ASSERT_TRUE(driver.RunUntilTxOff(60000));
  EXPECT_EQ(driver.sent().Text(), "CQ DE VELMORA");
  EXPECT_EQ(driver.output().OpenCount(), 2) << "duplex keeps the output open between transmissions";
  EXPECT_EQ(driver.messages().shown.size(), 1u);
}

TEST(SoundFaults, ABrokenInputIsReportedOnceNotAfterEveryTransmission) {
  EngineDriver driver;
  driver.audioInput().openResult = kAudioAllocated;
  driver.engine().Activate();
  for (const char* text : {"AB", "CD"}) {
    driver.Type(text);
    ASSERT_TRUE(driver.RunUntilTxOff(30000));  // each end tries the input again
  }
  EXPECT_EQ(driver.sent().Text(), "ABCD");
  EXPECT_EQ(Shown(driver), std::vector<std::string>({"  Specified resource is already allocated"}));

  // The user chooses the devices again: how they fare is news.
  Settings wanted = driver.engine().settings();
  wanted.SoundCardNumber = 0;
  driver.engine().ApplySettings(wanted);
  EXPECT_EQ(driver.messages().shown.size(), 2u);

  driver.audioInput().openResult = kAudioOk;  // freed by whoever held it
  driver.RunFor(kReopenMs + EngineDriver::kTickMs);
  EXPECT_TRUE(driver.audioInput().IsOpen());
  EXPECT_EQ(driver.messages().shown.size(), 2u);
}

}  // namespace
}  // namespace velmora
