/*
 * Builds a site's plan, saves it as JSON, and reads it back for a later apply. MakeSitePlan
 * gathers what each controller's run found, and SitePlanJson and PutPlan write it out. On the way
 * back LoadSitePlan reads the file, has PlanReader check it key by key, and lines the plan and the
 * site up controller by controller. PlanRefusals then relies on that shared order to compare the
 * recorded hashes with what the settings files and devices hold now. Changing a key means changing
 * both ControllerJson or SitePlanJson and PlanReader.
 */
#include "tools/dimctl/site/plan_file.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/dimctl/device/job.h"
#include "tools/dimctl/files/file_reasons.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/standard_streams.h"
#include "tools/dimctl/platform/text_file.h"
#include "tools/dimctl/site/texts.h"

namespace dimctl {
namespace {

using nlohmann::json;
using texts::Fill;

// An empty string stands for "none" in memory and null in the file; PlanReader turns null back
// into an empty string.
json OrNull(const std::string& s) { return s.empty() ? json() : json(s); }

json ControllerJson(const PlannedController& c) {
  json differences = json::array();
  for (const Difference& d : c.differences) differences.push_back(DifferenceJson(d, "device", "file"));
  // The hash of the device's image doubles as the sign that the device was read. Without it the
  // drift is written as null, since 0 would look like a measured value. A measured drift is
  // rounded to whole seconds, so 12.6 is saved as 13.
  const bool read = !c.deviceSha.empty();
  return {{"name", c.name},
          {"port", c.port},
          {"settings", c.settings},
          {"settings_path", c.settingsPath},
          {"settings_sha256", c.settingsSha},
          {"result", c.result},
          {"message", c.message},
          {"device_sha256", OrNull(c.deviceSha)},
          {"differences", differences},
          {"clock", {{"set", c.setClock}, {"drift_seconds", read ? json(std::lround(c.drift)) : json()}}},
          {"image", OrNull(c.imageHex)}};
}

// Upper-case digits are refused because hashes are compared as plain strings: the same hash in
// another case would count as a change.
bool ShaText(const std::string& s) {
  if (s.size() != 64) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Takes a plan's JSON apart, every key checked for its type before it is
// read; the first key that is not as a plan has it is kept.
class PlanReader {
 public:
  explicit PlanReader(Lang lang) : lang_(lang) {}
  std::string bad;  // "controllers[2].image"

  // Returns false so that a check can report and leave in one statement. The first path is kept,
  // so a caller that fails in turn can't replace the precise key with a vaguer one.
  bool Fail(const std::string& at) {
    if (bad.empty()) bad = at;
    return false;
  }
  // The pointer leads into j and lasts no longer than j does. Null means the key is absent, which
  // is different from a key whose value is null.
  static const json* Key(const json& j, const char* key) {
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  bool Text(const json& j, const char* key, const std::string& at, std::string& out) {
    const json* v = Key(j, key);
    if (!v || !v->is_string()) return Fail(at + key);
    out = v->get<std::string>();
    return true;
  }
  // 64 lower-case hex digits; with nullable, null is "".
  bool Sha(const json& j, const char* key, const std::string& at, bool nullable, std::string& out) {
    const json* v = Key(j, key);
    // A missing key still fails when nullable is set; the null has to be written out.
    if (v && nullable && v->is_null()) {
      out.clear();
      return true;
    }
    if (!v || !v->is_string() || !ShaText(v->get<std::string>())) return Fail(at + key);
    out = v->get<std::string>();
    return true;
  }
  bool Flag(const json& j, const char* key, const std::string& at, bool& out) {
    const json* v = Key(j, key);
    if (!v || !v->is_boolean()) return Fail(at + key);
    out = v->get<bool>();
    return true;
  }
  // A number, or with nullable null (0).
  bool Number(const json& j, const char* key, const std::string& at, bool nullable, double& out) {
    const json* v = Key(j, key);
    if (v && nullable && v->is_null()) {
      out = 0;
      return true;
    }
    if (!v || !v->is_number()) return Fail(at + key);
    out = v->get<double>();
    return true;
  }

  // A difference of the form DifferenceJson writes, every key of its type.
  static bool DifferenceShape(const json& d) {
    // Nullable allows a null value, not a missing key.
    auto integer = [&](const char* key, bool nullable) {
      const json* v = Key(d, key);
      return v && (v->is_number_integer() || (nullable && v->is_null()));
    };
    // One side of the difference: its value as text and its raw bytes, each an unsigned integer up
    // to 255. An empty raw array passes.
    auto side = [&](const char* key) {
      const json* v = Key(d, key);
      if (!v || !v->is_object() || !Key(*v, "value") || !Key(*v, "value")->is_string()) return false;
      const json* raw = Key(*v, "raw");
      if (!raw || !raw->is_array()) return false;
      for (const json& b : *raw)
        if (!b.is_number_unsigned() || b.get<unsigned>() > 0xFF) return false;
      return true;
    };
    auto text = [&](const char* key) { return Key(d, key) && Key(d, key)->is_string(); };
    auto flag = [&](const char* key) { return Key(d, key) && Key(d, key)->is_boolean(); };
    return d.is_object() && integer("record", false) && integer("schedule", true) && integer("step", true) &&
           integer("band", true) && text("where") && text("field") && text("kind") && flag("onScreen") &&
           side("device") && side("file");
  }

  bool Differences(const json& j, const std::string& at, std::vector<Difference>& out) {
    const json* list = Key(j, "differences");
    if (!list || !list->is_array()) return Fail(at + "differences");
    for (size_t k = 0; k < list->size(); ++k) {
      Difference d;
      bool ok = false;
      // A value of another type than the form's throws inside the library's value().
      try {
        // The shape is checked first and && stops there, so DifferenceFromJson sees just entries
        // that have the expected keys and types.
        ok = DifferenceShape((*list)[k]) && DifferenceFromJson((*list)[k], "device", "file", lang_, d);
      } catch (const json::exception&) {
        ok = false;
      }
      if (!ok) return Fail(at + "differences[" + std::to_string(k) + "]");
      out.push_back(std::move(d));
    }
    return true;
  }

  bool Controller(const json& j, const std::string& at, PlannedController& c) {
    // A non-object is reported by its own path, such as "controllers[2]", before any key is looked
    // up in it.
    if (!j.is_object()) return Fail(at);
    const std::string in = at + ".";
    // The order decides which key is named when several are bad. It also matters below:
    // device_sha256 must be read before the clock, because whether the drift may be null depends
    // on it.
    if (!Text(j, "name", in, c.name) || !Text(j, "port", in, c.port) || !Text(j, "settings", in, c.settings) ||
        !Text(j, "settings_path", in, c.settingsPath) || !Sha(j, "settings_sha256", in, false, c.settingsSha) ||
        !Text(j, "result", in, c.result) || !Text(j, "message", in, c.message) ||
        !Sha(j, "device_sha256", in, true, c.deviceSha) || !Differences(j, in, c.differences))
      return false;
    const json* clock = Key(j, "clock");
    if (!clock || !clock->is_object()) return Fail(in + "clock");
    // A controller with a device hash must have a drift as a number; null is accepted just for one
    // that was not read.
    if (!Flag(*clock, "set", in + "clock.", c.setClock) ||
        !Number(*clock, "drift_seconds", in + "clock.", c.deviceSha.empty(), c.drift))
      return false;
    const json* image = Key(j, "image");
    if (!image || !(image->is_null() || image->is_string())) return Fail(in + "image");
    if (image->is_string()) {
      // The image is the settings file's, as the plan has it.
      SettingsImage written{};
      // Hashing the decoded image ties it to settings_sha256, so an image altered or cut short in
      // the file is caught here and not written to a device.
      if (!ImageFromHex(image->get<std::string>(), written) || ImageSha(written) != c.settingsSha)
        return Fail(in + "image");
      c.imageHex = image->get<std::string>();
    }
    // Nothing is planned for a controller that was not read; one that was is
    // written exactly when it differs.
    if (c.deviceSha.empty() && (!c.imageHex.empty() || c.setClock || !c.differences.empty()))
      return Fail(in + "device_sha256");
    // Both empty or both filled: differences without an image, or an image without differences,
    // make the plan damaged.
    if (c.differences.empty() != c.imageHex.empty()) return Fail(in + "image");
    return true;
  }

  bool Plan(const json& j, SitePlan& plan) {
    if (!Text(j, "site", "", plan.site) || !Text(j, "time", "", plan.time)) return false;
    double status = 0;
    if (!Number(j, "status", "", false, status)) return false;
    // Checked before the cast, as converting a double outside the range of int is undefined in
    // C++.
    if (!(status >= 0 && status <= 255)) return Fail("status");
    plan.status = static_cast<int>(status);
    const json* options = Key(j, "options");
    if (!options || !options->is_object()) return Fail("options");
    if (!Flag(*options, "clock", "options.", plan.clock) ||
        !Number(*options, "clock_drift", "options.", false, plan.clockDrift))
      return false;
    const json* list = Key(j, "controllers");
    // A plan without controllers is refused as damaged, so later steps have at least one to work
    // on.
    if (!list || !list->is_array() || list->empty()) return Fail("controllers");
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string at = "controllers[" + std::to_string(i) + "]";
      PlannedController c;
      if (!Controller((*list)[i], at, c)) return false;
      // Names must be unique, since LoadSitePlan matches the plan to the site by name and takes
      // one entry for each.
      for (const PlannedController& before : plan.controllers)
        if (before.name == c.name) return Fail(at + ".name");
      plan.controllers.push_back(std::move(c));
    }
    return true;
  }

 private:
  Lang lang_;
};

// The pointer leads into site.controllers and is void once that list is replaced. Null when no
// controller has the name; the match is exact.
const SiteController* Named(const Site& site, const std::string& name) {
  for (const SiteController& c : site.controllers)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

// The three lists run in parallel: runs[i] and changes[i] belong to site.controllers[i], so both
// must be at least as long as the site's list.
SitePlan MakeSitePlan(const Site& site, const std::vector<ControllerRun>& runs, const std::vector<PlanChange>& changes,
                      bool clock, double clockDrift, int status) {
  SitePlan plan;
  plan.site = ArgText(site.path);
  plan.time = IsoNow();
  plan.clock = clock;
  plan.clockDrift = clockDrift;
  plan.status = status;
  for (size_t i = 0; i < site.controllers.size(); ++i) {
    const SiteController& c = site.controllers[i];
    const ControllerRun& run = runs[i];
    PlannedController p;
    p.name = c.name;
    p.port = c.port;
    p.settings = c.settings;
    p.settingsPath = ArgText(c.settingsPath);
    p.settingsSha = ImageSha(c.image);
    // For a controller that was not read, the run's own result and message are kept as the reason,
    // and the hash, differences and drift stay at their empty defaults.
    p.result = run.read ? "read" : run.result.result;
    p.message = run.read ? "" : run.result.message;
    if (run.read) {
      p.deviceSha = ImageSha(run.held);
      p.differences = SiteDifferences(c, run);
      p.drift = run.reading.drift;
    }
    p.setClock = changes[i].clock;
    // The image must be present exactly when there are differences, or PlanReader will refuse the
    // saved plan. The changes passed in have to agree with SiteDifferences on this.
    if (changes[i].settings) p.imageHex = ImageHex(c.image);
    plan.controllers.push_back(std::move(p));
  }
  return plan;
}

std::string SitePlanJson(const SitePlan& plan) {
  json controllers = json::array();
  for (const PlannedController& c : plan.controllers) controllers.push_back(ControllerJson(c));
  const json j = {{"format", PlanFormatName},
                  {"site", plan.site},
                  {"time", plan.time},
                  {"options", {{"clock", plan.clock}, {"clock_drift", plan.clockDrift}}},
                  {"status", plan.status},
                  {"controllers", controllers}};
  // Text that is not valid UTF-8, such as a message, gets replacement characters; by default dump
  // would throw.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool PutPlan(const SitePlan& plan, const std::string& output, bool json, Lang lang) {
  const std::string text = SitePlanJson(plan);
  // Standard output gets the plan before the file is tried, so a failed write still leaves the
  // JSON printed. Inside this function json is the flag, not the library's type.
  if (json) OutJson(text);
  if (output.empty()) return true;
  if (WriteTextFile(output, text) != TextFileError::None) {
    Err("dimctl site plan: " + Fill(texts::PlanUnwritable.In(lang), {ArgText(output)}) + "\n");
    return false;
  }
  // Left out with json, to keep standard output a single JSON document.
  if (!json) Out(Fill(texts::PlanSaved.In(lang), {ArgText(output)}) + "\n");
  return true;
}

// The site's own texts (at most a site file's 1 MiB, each in the plan a few
// times and escaped), and a share a controller three times the largest plan
// of one (every field differing, about 160 KB).
size_t PlanFileLimit(size_t controllers) { return (8 << 20) + controllers * (512 << 10); }

// Parses into a local plan and moves it out at the end, so the caller's plan is unchanged when a
// reason is returned.
std::string SitePlanFromJson(const std::string& text, const std::string& shown, SitePlan& plan, Lang lang) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return Fill(texts::PlanNotJson.In(lang), {shown});
  // The format is checked ahead of everything else, so that other JSON is called "not a plan" and
  // not a damaged one. The name must match in full, including the number after the slash.
  const json* format = j.is_object() ? PlanReader::Key(j, "format") : nullptr;
  if (!format || *format != PlanFormatName) return Fill(texts::NotAPlan.In(lang), {shown});
  PlanReader reader(lang);
  SitePlan read;
  // The reader's path, such as "controllers[2].image", goes into the message to show where the
  // plan departs from the form.
  if (!reader.Plan(j, read)) return Fill(texts::PlanDamaged.In(lang), {shown, reader.bad});
  plan = std::move(read);
  return "";
}

std::string LoadSitePlan(const std::string& path, Site& site, SitePlan& plan, Lang lang) {
  const std::string shown = ArgText(path);
  std::string text;
  // The limit grows with the site: for 10 controllers it is 8 MiB plus 10 times 512 KiB, 13 MiB in
  // all. It uses the site's full list, before it is narrowed below.
  switch (ReadTextFile(path, text, PlatformFileIo(), PlanFileLimit(site.controllers.size()))) {
    case TextFileError::None: break;
    case TextFileError::TooLarge: return Fill(texts::PlanTooLarge.In(lang), {shown});
    default: return Fill(texts::PlanUnreadable.In(lang), {shown, OpenFailureReason(path, lang)});
  }
  SitePlan read;
  if (const std::string error = SitePlanFromJson(text, shown, read, lang); !error.empty()) return error;
  // Each of the plan's controllers is one of the site's, on the same port.
  for (const PlannedController& p : read.controllers) {
    // The port is compared too, so that a plan made before a controller was moved to another port
    // is not applied to whatever is there now.
    const SiteController* c = Named(site, p.name);
    if (!c || c->port != p.port)
      return Fill(texts::PlanOfAnotherSite.In(lang), {shown, p.name, p.port, ArgText(site.path)});
  }
  // The site's controllers that the plan has, in the site's order, and the plan's in the same.
  std::vector<SiteController> narrowed;
  std::vector<PlannedController> ordered;
  // The outer loop over the site sets the order: a site of A, B, C with a plan of C, A gives A, C
  // in both lists. B drops out and is not touched by the apply.
  for (const SiteController& c : site.controllers)
    for (PlannedController& p : read.controllers)
      if (p.name == c.name) {
        narrowed.push_back(c);
        ordered.push_back(std::move(p));
        break;
      }
  // Site and plan are replaced after the last check, so a returned reason means that neither was
  // changed. From here on, equal indexes in the two lists mean the same controller.
  site.controllers = std::move(narrowed);
  read.controllers = std::move(ordered);
  plan = std::move(read);
  return "";
}

std::vector<std::string> PlanRefusals(const SitePlan& plan, const Site& site, const std::vector<ControllerRun>& runs,
                                      Lang lang) {
  std::vector<std::string> refused;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Needs plan, site and runs in one order, as LoadSitePlan leaves the first two. The result has
    // one entry for each run, empty ones included, so its indexes match as well.
    const PlannedController& p = plan.controllers[i];
    const SiteController& c = site.controllers[i];
    const ControllerRun& run = runs[i];
    // One whose backup failed is said, and never written, as apply has it.
    if (!run.read || !run.reading.backedUp) {
      refused.emplace_back();
      continue;
    }
    // Must come before the hashes are compared: an empty hash differs from any real one and would
    // be reported as a changed device.
    if (p.deviceSha.empty()) {
      refused.emplace_back(texts::PlanNotRead.In(lang));
      continue;
    }
    // Both hashes are recomputed from what was loaded and read in this run. If either differs, the
    // planned write would rest on a state that no longer exists.
    const bool file = ImageSha(c.image) != p.settingsSha, device = ImageSha(run.held) != p.deviceSha;
    refused.push_back(file && device ? Fill(texts::BothChanged.In(lang), {c.settings})
                      : file         ? Fill(texts::SettingsChanged.In(lang), {c.settings})
                      : device       ? std::string(texts::DeviceChangedSincePlan.In(lang))
                                     : std::string());
  }
  return refused;
}

// A single refusal is enough for ExitDiffers; an empty list gives 0.
int RefusedStatus(const std::vector<std::string>& refused) {
  for (const std::string& why : refused)
    if (!why.empty()) return ExitDiffers;
  return 0;
}

std::string PlanOutputProblem(const Site& site, const std::string& output, Lang lang) {
  // Compared as files and not as path text, so another spelling of the same path is caught too.
  // The site file, its journal and each settings file are covered.
  bool own = SameFile(site.path, output) || SameFile(JournalPath(site.path), output);
  for (const SiteController& c : site.controllers) own = own || SameFile(c.settingsPath, output);
  if (own) return Fill(texts::PlanIsSiteFile.In(lang), {ArgText(output)});
  // Tried after the check above, because one of the site's own files may well be writable and
  // would pass here.
  if (!CanWriteTextFile(output)) return Fill(texts::PlanUnwritable.In(lang), {ArgText(output)});
  return "";
}

}  // namespace dimctl
