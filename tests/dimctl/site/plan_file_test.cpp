// The plan file: what plan saves reads back as the same plan, and one that is
// cut short, of another shape, or changed in any one value's type is
// refused with where, never thrown on.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/dimctl/sample_images.h"
#include "tools/dimctl/device/job.h"
#include "tools/dimctl/site/plan_file.h"

namespace dimctl {
namespace {

using nlohmann::json;

// Two controllers: one read, differing and its clock off; one that gave no answer.
struct PlanRig {
  PlanRig() {
    site.path = "north.csv";
    SiteController gate;
    gate.name = "北門";
    gate.port = "rfc2217://site-a:2001";
    gate.settings = gate.settingsPath = "gate.SDT";
    gate.image = Sound();
    SiteController pond = gate;
    pond.name = "pond";
    pond.port = "COM4";
    site.controllers = {gate, pond};
    runs.resize(2);
    runs[0].read = true;
    runs[0].held = Blank();
    runs[0].reading.drift = 45.4;
    runs[1].result.result = "no answer";
    runs[1].result.message = "COM4: version: no answer within 20 s";
  }
  SitePlan Plan() const { return MakeSitePlan(site, runs, {{true, true}, {}}, true, 30, 3); }

  Site site;
  std::vector<ControllerRun> runs;
};

std::string Refusal(const std::string& text) {
  SitePlan plan;
  return SitePlanFromJson(text, "p.json", plan, Lang::En);
}

TEST(PlanFile, WhatPlanSavesReadsBackAsTheSamePlan) {
  const PlanRig rig;
  const SitePlan made = rig.Plan();
  const std::string text = SitePlanJson(made);
  SitePlan read;
  ASSERT_EQ(SitePlanFromJson(text, "p.json", read, Lang::En), "");
  EXPECT_EQ(SitePlanJson(read), text);
  ASSERT_EQ(read.controllers.size(), 2u);
  const PlannedController& gate = read.controllers[0];
  EXPECT_EQ(gate.settingsSha, ImageSha(Sound()));
  EXPECT_EQ(gate.deviceSha, ImageSha(Blank()));
  EXPECT_EQ(gate.imageHex, ImageHex(Sound()));
  EXPECT_TRUE(gate.setClock);
  EXPECT_EQ(gate.drift, 45);
  ASSERT_EQ(gate.differences.size(), SiteDifferences(rig.site.controllers[0], rig.runs[0]).size());
  for (size_t k = 0; k < gate.differences.size(); ++k)
    EXPECT_EQ(DifferenceLine(gate.differences[k]),
              DifferenceLine(SiteDifferences(rig.site.controllers[0], rig.runs[0])[k]));
  const PlannedController& pond = read.controllers[1];
  EXPECT_EQ(pond.deviceSha, "");
  EXPECT_EQ(pond.result, "no answer");
  EXPECT_EQ(pond.imageHex, "");
  EXPECT_FALSE(pond.setClock);
}

// A plan tool wrote is never too large for the reader: every field differing,
// with a port and a path as long as a site file lets them be.
TEST(PlanFile, ThePlanOfEveryFieldDifferingIsWithinTheLimit) {
  PlanRig rig;
  SettingsImage offs, fives;
  std::memset(&offs, 0xFF, sizeof offs);
  std::memset(&fives, 0x55, sizeof fives);
  rig.site.controllers[0].image = fives;
  rig.runs[0].held = offs;
  rig.site.controllers[0].port = std::string(4096, '\\');
  rig.site.controllers[0].settingsPath = std::string(4096, '"');
  rig.site.controllers.resize(1);
  rig.runs.resize(1);
  const SitePlan plan = MakeSitePlan(rig.site, rig.runs, {{true, true}}, true, 30, 1);
  ASSERT_GT(plan.controllers[0].differences.size(), Describe(fives, {}).size() * 3 / 4);
  const size_t size = SitePlanJson(plan).size();
  EXPECT_LT(size * 2, PlanFileLimit(1) - PlanFileLimit(0)) << size;
}

TEST(PlanFile, APlanCutShortIsNoJson) {
  const std::string text = SitePlanJson(PlanRig().Plan());
  // Up to its last brace: the newline after it alone may go.
  for (size_t n = 0; n + 2 < text.size(); n += 37)
    EXPECT_EQ(Refusal(text.substr(0, n)), "p.json: not JSON (cut short or damaged)") << n;
}

// Every value of the document given another type, and every key of an object
// left out: refused, naming the place (the format alone names none).
TEST(PlanFile, EveryValueOfAnotherTypeOrLeftOutIsRefused) {
  const json plan = json::parse(SitePlanJson(PlanRig().Plan()));
  const json flat = plan.flatten();
  size_t checked = 0;
  for (auto it = flat.begin(); it != flat.end(); ++it) {
    const std::string path = it.key();
    const json::json_pointer at(path);
    json changed = plan;
    changed[at] = it->is_string() ? json(7) : json("x");
    const std::string typed = Refusal(changed.dump());
    // An array's element left out is a shorter list, not a key missing.
    json dropped = plan;
    std::string missing = "an array's element";
    if (dropped[at.parent_pointer()].is_object()) {
      dropped[at.parent_pointer()].erase(at.back());
      missing = Refusal(dropped.dump());
    }
    if (path == "/format") {
      EXPECT_EQ(typed, "p.json: not a plan saved by dimctl site plan -o");
      EXPECT_EQ(missing, typed);
      continue;
    }
    EXPECT_EQ(typed.rfind("p.json: the plan is damaged (", 0), 0u) << path << ": " << typed;
    EXPECT_NE(missing, "") << path;
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

TEST(PlanFile, APlanThatIsNotAsPlanWritesItIsRefused) {
  const json plan = json::parse(SitePlanJson(PlanRig().Plan()));
  auto with = [&](const std::function<void(json&)>& change) {
    json j = plan;
    change(j);
    return Refusal(j.dump());
  };
  const std::string damaged = "p.json: the plan is damaged (";
  const struct {
    const char* what;
    std::function<void(json&)> change;
    std::string says;
  } cases[] = {
      {"another format", [](json& j) { j["format"] = "dimctl-site-plan/2"; }, "p.json: not a plan saved by dimctl site plan -o"},
      {"no object", [](json& j) { j = json::array({j}); }, "p.json: not a plan saved by dimctl site plan -o"},
      {"no controllers", [](json& j) { j["controllers"] = json::array(); }, damaged + "controllers)"},
      {"a name twice", [](json& j) { j["controllers"][1]["name"] = "北門"; }, damaged + "controllers[1].name)"},
      {"an image of another file",
       [](json& j) { j["controllers"][0]["image"] = ImageHex(Blank()); }, damaged + "controllers[0].image)"},
      {"a SHA-256 in capitals",
       [](json& j) {
         std::string sha = j["controllers"][0]["device_sha256"];
         for (char& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         j["controllers"][0]["device_sha256"] = sha;
       },
       damaged + "controllers[0].device_sha256)"},
      {"differences but no image", [](json& j) { j["controllers"][0]["image"] = nullptr; }, damaged + "controllers[0].image)"},
      {"a write to one not read",
       [](json& j) { j["controllers"][1]["clock"]["set"] = true; }, damaged + "controllers[1].device_sha256)"},
      {"a byte past 255",
       [](json& j) { j["controllers"][0]["differences"][2]["file"]["raw"][0] = 256; },
       damaged + "controllers[0].differences[2])"},
      {"a status past 255", [](json& j) { j["status"] = 1e300; }, damaged + "status)"},
  };
  for (const auto& c : cases) EXPECT_EQ(with(c.change), c.says) << c.what;
}

// After the backup: a controller goes ahead only when it was read for the
// plan and its settings file and the device still hold what the plan was
// made from; one whose backup failed is said as apply says it.
TEST(PlanFile, AControllerGoesAheadOnlyAsItWasPlanned) {
  const PlanRig rig;
  const SitePlan plan = rig.Plan();
  SettingsImage other = Sound();
  other.inputs.contactOnLevel = 70;
  const struct {
    const char* what;
    size_t controller;
    bool fileEdited, deviceWritten, backedUp;
    std::string says;
  } cases[] = {
      {"as planned", 0, false, false, true, ""},
      {"its file edited", 0, true, false, true, "gate.SDT changed since the plan: not written"},
      {"the device written", 0, false, true, true, "the device's settings changed since the plan: not written"},
      {"both", 0, true, true, true, "gate.SDT and the device's settings changed since the plan: not written"},
      {"not backed up", 0, true, true, false, ""},
      {"not read for the plan", 1, false, false, true, "could not be read when the plan was made: not written"},
  };
  for (const auto& c : cases) {
    Site site = rig.site;
    std::vector<ControllerRun> runs = rig.runs;
    for (ControllerRun& run : runs) {
      run.read = run.reading.backedUp = c.backedUp;
      run.held = Blank();
    }
    if (c.fileEdited) site.controllers[c.controller].image = other;
    if (c.deviceWritten) runs[c.controller].held = other;
    const std::vector<std::string> refused = PlanRefusals(plan, site, runs, Lang::En);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[c.controller], c.says) << c.what;
    EXPECT_EQ(RefusedStatus(refused), refused[0].empty() && refused[1].empty() ? 0 : 1) << c.what;
  }
}

}  // namespace
}  // namespace dimctl
