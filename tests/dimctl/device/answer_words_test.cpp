#include "tools/dimctl/device/answer_words.h"

#include <gtest/gtest.h>

namespace dimctl {
namespace {

// The blocks of a message go in their order, s then 1-5, whatever the order
// in which their waits ended (under load the reader and the worker tell them
// in either order).
TEST(AnswerWords, WhatTheDeviceDidNamesTheBlocksInTheirOrder) {
  const std::string all = "s12345";
  struct Case {
    const char* name;
    std::vector<Ending> endings;
    std::string blocks;
    const char* text;
  };
  const Case cases[] = {
      {"one way",
       {{'1', "ACK"}, {'s', "ACK"}, {'2', "ACK"}, {'5', "ACK"}, {'3', "ACK"}, {'4', "ACK"}},
       all,
       "the device acknowledged the requests for external inputs, schedule 1, schedule 2, schedule 3, "
       "schedule 4, schedule 5 but sent no block"},
      {"two ways, the first block's first",
       {{'3', "ACK"}, {'5', "!"}, {'1', "ACK"}, {'s', "!"}},
       all,
       "the device answered the requests for external inputs, schedule 5 with the write-error byte; "
       "the device acknowledged the requests for schedule 1, schedule 3 but sent no block"},
      {"only the blocks asked about, each once",
       {{'4', "V2"}, {'2', "V2"}, {'4', "ACK"}, {'s', "V2"}},
       "24",
       "the device answered the requests for schedule 2, schedule 4 with a version answer (V2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WhatTheDeviceDid(c.endings, c.blocks, "D2", Lang::En), c.text) << c.name;
  }
}

}  // namespace
}  // namespace dimctl
