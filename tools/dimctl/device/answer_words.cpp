/*
 * Puts into words how a device's answers differed from what a request asked for. WhatTheDeviceDid
 * orders the endings by block, gathers the blocks that ended alike and makes one clause for each
 * answer, with Subject naming the request and AnswerTo giving the code that was expected. The
 * functions keep no state.
 */
#include "tools/dimctl/device/answer_words.h"

#include <algorithm>

#include "tools/dimctl/device/texts.h"

namespace dimctl {
namespace {

// The label numbers start at 0 with 's', so '2' is label 2, while BlockNumber gives it place 3.
std::string BlockName(char selector, Lang lang) {
  return RecordLabel(selector == 's' ? 0 : selector - '0', lang);
}

// The answers by their codes, as the messages name them.
std::string AnswerName(const std::string& code, Lang lang) {
  if (code == "T3") return texts::ClockAnswer.In(lang);
  if (code == "T6") return texts::CorrectionAnswer.In(lang);
  if (code == "V2") return texts::VersionAnswer.In(lang);
  if (code == "D3") return texts::BlockAnswer.In(lang);
  return code;
}

// The answer a request is asked for with; "" for a set or write (ACK).
std::string AnswerTo(const std::string& request) {
  if (request == "D2") return "D3";
  if (request == "T2") return "T3";
  if (request == "T5") return "T6";
  if (request == "V1") return "V2";
  return "";
}

}  // namespace

// Places count from 1: 's' gives 1, '1' gives 2 and '5' gives 6.
int BlockNumber(char selector) { return selector == 's' ? 1 : selector - '0' + 1; }

std::string BlockList(const std::string& selectors, Lang lang) {
  std::string text;
  for (char s : selectors) text += (text.empty() ? "" : texts::ListComma.In(lang)) + BlockName(s, lang);
  return text;
}

std::string Subject(const std::string& request, const std::string& blocks, bool many, Lang lang) {
  using namespace texts;
  if (request == "D2") return Fill((many ? BlockReadsMany : BlockReads).In(lang), {BlockList(blocks, lang)});
  if (request == "D1") return Fill((many ? BlockWritesMany : BlockWrites).In(lang), {BlockList(blocks, lang)});
  if (request == "T2") return ClockRequest.In(lang);
  if (request == "T5") return CorrectionRequest.In(lang);
  if (request == "V1") return VersionRequest.In(lang);
  if (request == "T1") return ClockSetting.In(lang);
  if (request == "T4") return CorrectionSetting.In(lang);
  return request;
}

std::string WhatTheDeviceDid(const std::vector<Ending>& endings, const std::string& blocks,
                             const std::string& request, Lang lang) {
  using namespace texts;
  // Each block by the first way its wait ended, in the blocks' order.
  std::vector<Ending> ordered = endings;
  // The sort must be stable: endings of one block keep the order they came in, and the loop below
  // takes the first.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Ending& a, const Ending& b) { return BlockNumber(a.block) < BlockNumber(b.block); });
  std::vector<std::pair<std::string, std::string>> ways;  // answer, blocks
  std::string told;
  for (const Ending& e : ordered) {
    // An ending of a block outside `blocks` is dropped, and so is a block's second one. A single
    // request therefore needs a `blocks` of one character, 0; an empty string would drop its
    // ending.
    if (blocks.find(e.block) == std::string::npos || told.find(e.block) != std::string::npos) continue;
    told += e.block;
    auto way = std::find_if(ways.begin(), ways.end(), [&](const auto& w) { return w.first == e.answer; });
    // Endings ACK for 2, "!" for 3 and ACK for 4 become two ways: ACK with "24", then "!" with
    // "3".
    if (way == ways.end()) way = ways.insert(ways.end(), {e.answer, ""});
    way->second += e.block;
  }
  const std::string expected = AnswerTo(request);
  std::string text;
  for (const auto& [answer, which] : ways) {
    const std::string subject = Subject(request, which, which.size() > 1, lang);
    std::string clause;
    if (answer == "ACK") {
      clause = Fill((request == "D2" ? AckedNoBlock : AckedNoAnswer).In(lang), {subject});
    } else if (answer == "!") {
      clause = Fill(AnsweredWriteError.In(lang), {subject});
    } else if (answer == expected) {
      // The right code among the endings means that the answer came but was not accepted, so it is
      // told as too short.
      clause = Fill(AnsweredTooShort.In(lang), {subject, AnswerName(answer, lang)});
    } else {
      clause = Fill((expected.empty() ? AnsweredOtherNotAck : AnsweredOther).In(lang), {subject, AnswerName(answer, lang)});
    }
    text += (text.empty() ? "" : ClauseJoin.In(lang)) + clause;
  }
  return text;
}

}  // namespace dimctl
