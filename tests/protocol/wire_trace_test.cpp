#include "protocol/wire_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const uint8_t ReadRequest[] = {STX, 'D', '2', '3', ETX, 0x30, 0x30};

TEST(WireTrace, PastItsBoundTheFileBecomesTheOlderOneAndOnlyOneIsKept) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  constexpr size_t Bound = 4096;
  ASSERT_TRUE(StartWireTrace(path, Bound));
  constexpr int Frames = 500;  // about 30 kB of lines
  for (int i = 0; i < Frames; ++i) TraceSent(ReadRequest, sizeof ReadRequest);
  TraceTimeout();
  StopWireTrace();

  EXPECT_LE(fs::file_size(path), Bound);
  ASSERT_TRUE(fs::exists(path + ".1"));
  EXPECT_LE(fs::file_size(path + ".1"), Bound);
  EXPECT_GT(fs::file_size(path + ".1"), Bound - 100) << "filled up to the bound";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 2);
  const std::vector<std::string> older = Lines(path + ".1");
  const std::vector<std::string> newer = Lines(path);
  ASSERT_FALSE(newer.empty());
  EXPECT_NE(newer.back().find("-- time-out"), std::string::npos) << "the newest line is in the file itself";
  for (const auto* lines : {&older, &newer}) {
    for (const std::string& line : *lines) {
      if (line.find("time-out") == std::string::npos) {
        EXPECT_NE(line.find(" tx D2 3 read | 02 44 32 33 03 30 30"), std::string::npos) << line;
      }
    }
  }
  EXPECT_LT(older.size() + newer.size(), static_cast<size_t>(Frames)) << "the oldest lines are gone";
}

TEST(WireTrace, ATraceThatCannotBeOpenedStaysOffAndChangesNothing) {
  TempDir dir;
  for (const std::string& path : {dir.File("no/such/folder/wire.txt"), dir.Path().string()}) {
    EXPECT_FALSE(StartWireTrace(path)) << path;
    EXPECT_FALSE(WireTraceOn());
    TraceSent(ReadRequest, sizeof ReadRequest);
    TraceTimeout();
    StopWireTrace();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 0);
}

TEST(WireTrace, ALaterRunAppendsToTheSameFile) {
  TempDir dir;
  const std::string path = dir.File("wire.txt");
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(StartWireTrace(path));
    EXPECT_TRUE(WireTraceOn());
    TraceReceivedByte(ACK);
    StopWireTrace();
    EXPECT_FALSE(WireTraceOn());
  }
  const std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(" rx ACK | 06"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" -- trace started"), std::string::npos) << lines[2];
}

TEST(WireTrace, LabelsNameEveryRequestAndAnswer) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* label;
  } cases[] = {
      {{STX, 'D', '1', '3', 0x00}, "D1 3 write"},
      {{STX, 'D', '1', 's', 0x00}, "D1 s write"},
      {{STX, 'D', '2', '5', ETX}, "D2 5 read"},
      {{STX, 'D', '3', 's', 0x00}, "D3 s answer"},
      {{STX, 'D', '3', ETX, 0x30}, "D3 ? answer"},
      {{STX, 'T', '1', '2'}, "T1 set clock"},
      {{STX, 'T', '2', ETX}, "T2 read clock"},
      {{STX, 'T', '3', '2'}, "T3 clock answer"},
      {{STX, 'T', '4', '0'}, "T4 set correction"},
      {{STX, 'T', '5', ETX}, "T5 read correction"},
      {{STX, 'T', '6', '0'}, "T6 correction answer"},
      {{STX, 'V', '1', ETX}, "V1 read version"},
      {{STX, 'V', '2', '1'}, "V2 version answer"},
      {{STX, 'X', 'Y', ETX}, "XY (unknown code)"},
      {{ACK}, "ACK"},
      {{NAK}, "NAK"},
      {{WriteErrorByte}, "write error"},
      {{0x41, 0x42}, "bytes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameLabel(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.label);
}

}  // namespace
