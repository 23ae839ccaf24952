// Writes the fuzzers' seed corpora into tests/fuzz/corpus/<target>/: request
// frames from the tool's own builders, the simulated device's answers to
// them, settings files from the random-record builder, and a few INI files.
// Run once after a change of the formats; the outputs are kept in the tree.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "settings/settings_file.h"
#include "tests/protocol/wire_fixture.h"
#include "tests/settings/accepted_records.h"
#include "tests/settings/random_records.h"
#include "tools/devsim/device.h"
#include "tools/dimctl/files/json_form.h"

namespace {

using ByteVec = std::vector<uint8_t>;

std::string g_root;

void Write(const std::string& target, const std::string& name, const ByteVec& bytes) {
  const std::string path = g_root + "/" + target + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

ByteVec With(uint8_t mode, const ByteVec& bytes) {
  ByteVec out{mode};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

struct Request {
  const char* name;
  void (*send)();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  g_root = argv[1];

  wire_fixture::RecordingLink link;
  g_linkPort = &link;
  wire_fixture::ResetSharedRecords();

  // Records to write and read back: sound ones from the random builder.
  RandomRecords random(11);
  const SettingsImage image = random.Image();
  HoldSettings(image);
  ClockToSet = {2026, 12, 2, 22, 18, 30, 0, 0};
  ClockCorrection = 0xC7;

  const Request requests[] = {
      {"T1", SendSetClock},        {"T2", SendReadClock},    {"T4", SendSetCorrection},
      {"T5", SendReadCorrection},  {"V1", SendReadVersion},
      {"D21", [] { SendReadBlock('1'); }}, {"D25", [] { SendReadBlock('5'); }},
      {"D2s", [] { SendReadBlock('s'); }}, {"D11", [] { SendWriteSchedule(1); }},
      {"D15", [] { SendWriteSchedule(5); }}, {"D1s", SendWriteExternalInputs},
  };

  devsim::SimulatedDevice device;
  device.SetClockRunning(false);
  device.SetClock({2026, 12, 22, 18, 30, 15});
  ByteVec allRequests, allAnswers;
  for (const Request& r : requests) {
    link.frames.clear();
    r.send();
    const ByteVec frame = link.frames.back();
    Write("devsim", r.name, With(0x00, frame));
    allRequests.insert(allRequests.end(), frame.begin(), frame.end());
    const ByteVec answer = device.Receive(frame);
    // Answers arrive while a request is awaited, in chunks of up to 80 bytes;
    // an ACK ends a pending last write.
    Write("receive", std::string(r.name) + "_answer", With(0x40 | 0x80 | 79, answer));
    allAnswers.insert(allAnswers.end(), answer.begin(), answer.end());
  }
  Write("devsim", "all_requests", With(0x20 << 1, allRequests));
  Write("receive", "all_answers_in_7s", With(0x40 | 6, allAnswers));
  Write("receive", "single_bytes", With(0xC0, {ACK, NAK, WriteErrorByte, STX, ETX, '0', '0'}));

  // Settings files: sound ones for each model, all unset, short and long.
  for (int model = 0; model < 3; ++model) {
    const SettingsImage sound = RandomRecords(100 + model).Image();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&sound);
    Write("settings_file", "sound_model" + std::to_string(model),
          With(static_cast<uint8_t>(model), ByteVec(bytes, bytes + sizeof sound)));
  }
  SettingsImage unset;
  SetUnset(unset);
  const uint8_t* unsetBytes = reinterpret_cast<const uint8_t*>(&unset);
  Write("settings_file", "unset", With(2, ByteVec(unsetBytes, unsetBytes + sizeof unset)));
  Write("settings_file", "short_100", With(1, ByteVec(unsetBytes, unsetBytes + 100)));
  ByteVec longer(unsetBytes, unsetBytes + sizeof unset);
  longer.resize(500, 0x00);
  Write("settings_file", "long_500", With(0, longer));

  auto text = [](const char* s) { return ByteVec(s, s + std::strlen(s)); };
  Write("ini", "true", text("[SYSINF]\r\nTIMESECDISP=TRUE\r\n"));
  Write("ini", "quoted", text("; tool settings\n[other]\nTIMESECDISP=TRUE\n[ sysinf ]\n  timesecdisp = \"TRUE\" \n"));
  Write("ini", "bom_empty_value", text("\xEF\xBB\xBF[SYSINF]\nTIMESECDISP\nTIMESECDISP=\n"));
  // JSON texts as dimctl exports them, from the sound images above.
  for (int model = 0; model < 3; ++model) {
    const std::string json = dimctl::ToJson(RandomRecords(100 + model).Image());
    Write("dimctl_json", "export" + std::to_string(model), ByteVec(json.begin(), json.end()));
  }
  const std::string unsetJson = dimctl::ToJson(unset);
  Write("dimctl_json", "export_unset", ByteVec(unsetJson.begin(), unsetJson.end()));
  // What the device gives back and what short loads leave: as files, as
  // exported JSON, and as the device's answers for them.
  const std::vector<AcceptedCase> accepted = AcceptedCases();
  for (size_t i = 0; i < accepted.size(); ++i) {
    const std::string n = std::to_string(i);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&accepted[i].held);
    Write("settings_file", "accepted" + n,
          With(static_cast<uint8_t>(i % 3), ByteVec(bytes, bytes + sizeof accepted[i].held)));
    const std::string json = dimctl::ToJson(accepted[i].held);
    Write("dimctl_json", "accepted" + n, ByteVec(json.begin(), json.end()));
    devsim::SimulatedDevice holding;
    holding.LoadImage(reinterpret_cast<const uint8_t*>(&accepted[i].device));
    ByteVec answers;
    for (char selector : {'s', '1', '2', '3'}) {
      link.frames.clear();
      SendReadBlock(selector);
      const ByteVec answer = holding.Receive(link.frames.back());
      answers.insert(answers.end(), answer.begin(), answer.end());
    }
    Write("receive", "accepted" + n + "_answers", With(0x40 | 0x80 | 79, answers));
  }
  g_linkPort = nullptr;
  return 0;
}
