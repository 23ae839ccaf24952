// AsReadBack against the simulator: random sound images written block by
// block with the tool's builders and read back with its decoders.
#include "protocol/read_back.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/random_records.h"
#include "tests/devsim/tool_side.h"

namespace devsim_test {
namespace {

class ReadBack : public ToolSide {};

TEST_F(ReadBack, IsWhatTheDeviceAnswersAfterAFullWrite) {
  RandomRecords random(20261222), wide(20261226);
  for (int round = 0; round < 300; ++round) {
    // Then over the whole domain: unset fields of parts that are on, and
    // parts that are off with bytes behind them, as an opened file holds them.
    SettingsImage written = round < 200 ? random.Image() : wide.WideImage();
    // Summed but not sent: any other value fails the device's DataSum.
    written.inputs.reserved = UnsetByte;
    std::memset(written.inputs.spare, UnsetByte, sizeof written.inputs.spare);
    HoldSettings(written);
    ASSERT_EQ(Ask(SendWriteExternalInputs), Bytes_{ACK});
    for (int n = 1; n <= ScheduleCount; ++n) ASSERT_EQ(Ask([n] { SendWriteSchedule(n); }), Bytes_{ACK}) << n;
    SettingsImage cleared;
    SetUnset(cleared);
    HoldSettings(cleared);
    for (char selector : {'s', '1', '2', '3', '4', '5'}) {
      ResetFrameState();
      ToolReceives(Ask([selector] { SendReadBlock(selector); }));
    }
    const SettingsImage read = HeldSettings();
    const SettingsImage expected = AsReadBack(written);
    const uint8_t* r = reinterpret_cast<const uint8_t*>(&read);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&expected);
    const uint8_t* w = reinterpret_cast<const uint8_t*>(&written);
    for (int i = 0; i < SettingsFileSize; ++i)
      ASSERT_EQ(r[i], e[i]) << "round " << round << " byte " << i << " written " << int(w[i]);
  }
}

// A file loaded into the device (devsim --load) holds what the tool's full
// write of it leaves, whatever the bytes no frame carries hold in the file,
// and reads back through the tool's decoders as written.
TEST_F(ReadBack, ALoadedFileIsHeldAsItsWriteLeavesItAndReadsBack) {
  RandomRecords wide(20261227);
  for (int round = 0; round < 100; ++round) {
    SettingsImage file = wide.WideImage();
    file.inputs.reserved = static_cast<uint8_t>(round);
    std::memset(file.inputs.spare, round % 2 ? 0x00 : 0x5A, sizeof file.inputs.spare);
    devsim::SimulatedDevice loaded;
    loaded.LoadAsWritten(reinterpret_cast<const uint8_t*>(&file));

    // The tool's write sends the external inputs with those bytes unset.
    SettingsImage sent = file;
    sent.inputs.reserved = UnsetByte;
    std::memset(sent.inputs.spare, UnsetByte, sizeof sent.inputs.spare);
    HoldSettings(sent);
    ASSERT_EQ(Ask(SendWriteExternalInputs), Bytes_{ACK});
    for (int n = 1; n <= ScheduleCount; ++n) ASSERT_EQ(Ask([n] { SendWriteSchedule(n); }), Bytes_{ACK}) << n;
    uint8_t held[devsim::ImageSize], written[devsim::ImageSize];
    loaded.SaveImage(held);
    device.SaveImage(written);
    for (size_t i = 0; i < sizeof held; ++i)
      ASSERT_EQ(held[i], written[i]) << "round " << round << " byte " << i << " in the file " << int(reinterpret_cast<const uint8_t*>(&file)[i]);

    SettingsImage cleared;
    SetUnset(cleared);
    HoldSettings(cleared);
    for (char selector : {'s', '1', '2', '3', '4', '5'}) {
      ResetFrameState();
      ASSERT_EQ(ToolReceives(loaded.Receive(Sent([selector] { SendReadBlock(selector); }))), 1);
    }
    EXPECT_EQ(notifier.posts.size(), 6u * (round + 1)) << "every block passed its DataSum";
    const SettingsImage read = HeldSettings(), expected = AsReadBack(file);
    ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << "round " << round;
  }
}

}  // namespace
}  // namespace devsim_test
