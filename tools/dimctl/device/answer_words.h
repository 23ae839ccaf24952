// How the device verbs' messages name the blocks, the requests and what the
// device answered instead of what was asked.
#pragma once

#include <string>
#include <vector>

#include "tools/dimctl/files/labels.h"

namespace dimctl {

// The place of a block in a full read or write: s, then schedules 1-5.
int BlockNumber(char selector);
// "external inputs, schedule 2": the blocks of selectors, in the order given.
std::string BlockList(const std::string& selectors, Lang lang);

// The request (its code, or "D2"/"D1" with the blocks) as the messages name it.
std::string Subject(const std::string& request, const std::string& blocks, bool many, Lang lang);

// A wait that ended without the answer asked for: the block of its request
// (0 for the single requests) and what ended it ("ACK", "!", "V2").
struct Ending {
  char block;
  std::string answer;
};

// What the device did instead of answering, for the requests of `blocks`
// (one entry, block 0, for a single request): "the device acknowledged the
// request for schedule 2 but sent no block". Each way the device ended the
// waits makes a clause of its own, the first block's first; the blocks go in
// their order (s, then 1-5), whatever the order the waits ended in; "" when
// none of them is told.
std::string WhatTheDeviceDid(const std::vector<Ending>& endings, const std::string& blocks,
                             const std::string& request, Lang lang);

}  // namespace dimctl
