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

}  // namespace
}  // namespace devsim_test
