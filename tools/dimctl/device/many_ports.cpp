#include "tools/dimctl/device/many_ports.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>  // std::chrono without <chrono>, which the CP932 build cannot compile

#include "link/port_url.h"
#include "tools/dimctl/device/result_json.h"
#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/console.h"
#include "tools/dimctl/platform/file_identity.h"
#include "tools/dimctl/platform/interrupt.h"
#include "tools/dimctl/platform/path_names.h"
#include "tools/dimctl/platform/standard_streams.h"
#include "tools/dimctl/platform/text_columns.h"
#include "tools/dimctl/platform/text_file.h"

namespace dimctl {
namespace {

using nlohmann::json;

// Worse is higher, an interrupt above all; 2 (a bad file) above 1.
int Worse(int a, int b) {
  auto rank = [](int s) { return s == ExitInterrupted ? 10 : s; };
  return rank(a) >= rank(b) ? a : b;
}

// "/dev/ttyUSB0" gives "ttyUSB0", "COM3" gives "COM3".
std::string FileNameOf(const std::string& port) {
  PortUrl url;
  std::string error;
  if (LooksLikePortUrl(port) && ParsePortUrl(port, url, error)) return PortUrlFileName(url);  // "site-a_2001"
  std::string name = port.substr(port.find_last_of("/\\") + 1);
  for (char& c : name)
    if (c == ':' || c == '.') c = '_';
  return name.empty() ? "port" : name;
}

// Two paths that name one file: the same after "." and ".." are resolved,
// letters compared without case (as Windows and its shares compare them).
// By name, since the files do not exist yet; by hand, since std::filesystem
// would bring iostreams into dimctl.exe.
std::string PathKey(const std::string& path) {
  const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find_first_of("/\\", from);
    if (to == std::string::npos) to = path.size();
    std::string part = path.substr(from, to - from);
    for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = to + 1;
  }
  std::string key = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) key += (i ? "/" : "") + parts[i];
  return key;
}

bool SamePathName(const std::string& a, const std::string& b) { return PathKey(a) == PathKey(b); }

struct Slot {
  Job job;
  std::string label;               // the live line's name
  std::vector<std::string> args;   // the child's command line
  std::string step = "starting";
  bool ended = false;
  std::unique_ptr<ChildProcess> child;  // from its start until it has ended
  std::string pending;                  // output short of a whole line
  bool gotResult = false;
  size_t index = 0;  // in the run, for ChildEnded
  JobResult result;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

std::vector<std::string> ChildArgs(const Job& job) {
  std::vector<std::string> a = {SelfPath(), job.verb, job.port};
  if (job.verb == "read") {
    a.push_back("-o");
    a.push_back(job.file);
  } else if (job.verb == "write" || job.verb == "verify") {
    a.push_back(job.file);
  }
  if (job.verify) a.push_back("--verify");
  if (!job.set.empty()) {
    a.push_back("--set");
    a.push_back(job.set);
  }
  if (!job.trace.empty()) {
    a.push_back("--trace");
    a.push_back(job.trace + "." + FileNameOf(job.port));  // a trace a port
  }
  if (job.connectTimeoutMs > 0) {
    a.push_back("--connect-timeout");
    a.push_back(std::to_string(job.connectTimeoutMs / 1000.0));
  }
  if (job.retries > 0) {
    a.push_back("--retries");
    a.push_back(std::to_string(job.retries));
  }
  if (job.labels.lang == Lang::En) {
    a.push_back("--lang");
    a.push_back("en");
  }
  if (job.labels.model >= 0) {
    a.push_back("--model");
    a.push_back(std::to_string(job.labels.model));
  }
  if (job.labels.colours[0] >= 0) {
    // By their English names, in GlobeColour order.
    std::string colours = ColourName(job.labels.colours[0], Lang::En);
    if (job.labels.colours[1] >= 0) colours += std::string(",") + ColourName(job.labels.colours[1], Lang::En);
    a.push_back("--colours");
    a.push_back(colours);
  }
  if (job.loaded) {
    a.push_back(ChildImageOption);
    a.push_back(ImageHex(job.image));
  }
  a.push_back(ChildReportOption);
  return a;
}

// Starts the slot's child; a child that cannot start has ended.
void Start(Slot& slot) {
  slot.start = std::chrono::steady_clock::now();
  slot.step = "starting";
  slot.child = std::make_unique<ChildProcess>();
  std::string error;
  if (slot.child->Start(slot.args, error)) return;
  slot.child.reset();
  slot.result.status = 3;
  slot.result.result = "not started";
  slot.result.message = slot.job.port + ": " + texts::Fill(texts::ChildNotStarted.In(slot.job.labels.lang), {error});
  slot.ended = true;
}

// What the child has written, line by line; true when its output has ended.
bool TakeLines(Slot& slot, bool plain) {
  const bool more = slot.child->TakeOutput(slot.pending);
  size_t eol;
  while ((eol = slot.pending.find('\n')) != std::string::npos) {
    std::string line = slot.pending.substr(0, eol);
    slot.pending.erase(0, eol + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("@step ", 0) == 0) {
      slot.step = line.substr(6);
      if (plain) Err(slot.label + ": " + texts::StepText(slot.step, slot.job.labels.lang) + "\n");
    } else if (line.rfind("@result ", 0) == 0) {
      slot.gotResult = ResultFromJson(line.substr(8), slot.result, slot.job.labels.lang);
    }
  }
  return !more;
}

// Its output has ended: the child is reaped and its result kept.
void Finish(Slot& slot) {
  const int status = slot.child->Wait();
  slot.child.reset();
  if (!slot.gotResult) {
    slot.result.status = status == 0 ? 3 : status;
    slot.result.result = status == ExitInterrupted ? "interrupted" : "no report";
    slot.result.message = slot.job.port + ": " + texts::NoChildResult.In(slot.job.labels.lang);
  }
  slot.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - slot.start).count();
  slot.ended = true;
}

// A port that failed compared nothing: no count of none, but the table's
// "-" for a value it has not (as its version's); CP932 has no em dash.
std::string DifferencesCell(const JobResult& r) {
  const bool compared = r.status == 0 || r.result == "differs";
  return compared ? std::to_string(r.differences.size()) : "-";
}

void PrintTable(const std::vector<std::unique_ptr<Slot>>& slots) {
  const Lang lang = slots.empty() ? Lang::En : slots[0]->job.labels.lang;
  using namespace texts;
  size_t port = TextColumns(TablePort.In(lang)), version = std::max<size_t>(8, TextColumns(TableVersion.In(lang)));
  size_t result = 12, seconds = std::max<size_t>(7, TextColumns(TableSeconds.In(lang)));
  for (const auto& s : slots) {
    port = std::max(port, TextColumns(s->job.port));
    result = std::max(result, TextColumns(ResultText(s->result.result, lang)));
  }
  std::string text = PadColumns(TablePort.In(lang), port) + "  " + PadColumns(TableVersion.In(lang), version) + "  " +
                     PadColumns(TableResult.In(lang), result) + "  " + PadColumns(TableSeconds.In(lang), seconds, true) + "  " +
                     TableDifferences.In(lang) + "\n";
  for (const auto& s : slots) {
    const JobResult& r = s->result;
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", r.seconds);
    text += PadColumns(s->job.port, port) + "  " + PadColumns(r.version.empty() ? "-" : r.version, version) + "  " +
            PadColumns(ResultText(r.result, lang), result) + "  " + PadColumns(figure, seconds, true) + "  " +
            DifferencesCell(r) + "\n";
  }
  for (const auto& s : slots) {
    if (s->result.differences.empty()) continue;
    text += VerifyHead(s->job.port, s->job.file, s->result.differences, lang) + "\n";
    for (const Difference& d : s->result.differences) text += s->job.port + ": " + DifferenceLine(d) + "\n";
  }
  Out(text);
  for (const auto& s : slots)
    if (!s->result.message.empty()) Err("dimctl " + s->job.verb + ": " + s->result.message + "\n");
}

// The live lines, redrawn in place.
void Draw(const std::vector<std::unique_ptr<Slot>>& slots, bool& drawn) {
  std::string text;
  if (drawn) text = "\x1b[" + std::to_string(slots.size()) + "A";
  for (const auto& s : slots) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - s->start).count();
    const Lang lang = s->job.labels.lang;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", s->ended ? s->result.seconds : t);
    text += "\x1b[2K" + s->label + ": " +
            (s->ended ? texts::ResultText(s->result.result, lang) : texts::StepText(s->step, lang)) +
            texts::Fill(texts::LiveSeconds.In(lang), {seconds}) + "\n";
  }
  Err(text);
  drawn = true;
}

// How often the live lines' seconds move on.
constexpr auto RedrawEvery = std::chrono::milliseconds(200);

// Every slot's child, at most maxJobs at once (and as many as the system
// lets one process wait on); live lines on a terminal that takes them, else
// plain step lines; on stderr, where the progress goes. One wait on all the
// running children: a child's end is taken as it comes.
void RunSlots(std::vector<std::unique_ptr<Slot>>& slots, size_t maxJobs, bool live, bool plain,
              const ChildEnded& ended = nullptr) {
  CatchInterrupts();
  maxJobs = std::max<size_t>(1, std::min(maxJobs, MaxChildren()));
  for (auto& slot : slots)
    if (slots.size() > maxJobs) slot->step = "waiting";
  bool stopped = Interrupted();  // a Ctrl+C before this run starts none of it
  bool passedOn = false;         // the interrupt, to the running children
  size_t next = 0;               // the next slot to start
  bool drawn = false;
  auto lastDraw = std::chrono::steady_clock::now();
  std::vector<Slot*> running;
  for (;;) {
    // A terminal's Ctrl+C reaches the children by itself; a SIGTERM (or a
    // Ctrl+Break) to this process alone is passed on.
    if (Interrupted() && !passedOn) {
      passedOn = stopped = true;
      for (Slot* s : running) s->child->Stop();
    }
    while (!stopped && running.size() < maxJobs && next < slots.size()) {
      Slot& s = *slots[next];
      s.index = next;
      Start(s);
      if (s.child) {
        running.push_back(&s);
      } else if (ended && !ended(next, s.result)) {
        stopped = true;
      }
      ++next;
    }
    if (stopped) {
      // No controller is started after a Ctrl+C, or after ended said stop
      // (the site journal took no line: a file that cannot be written).
      const bool interrupted = Interrupted();
      const texts::Text& why = interrupted ? texts::InterruptedBeforeStart : texts::StoppedBeforeStart;
      for (; next < slots.size(); ++next) {
        Slot& s = *slots[next];
        s.result.status = interrupted ? ExitInterrupted : 2;
        s.result.result = "not started";
        s.result.message = s.job.port + ": " + why.In(s.job.labels.lang);
        s.ended = true;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (live && (running.empty() || now - lastDraw >= RedrawEvery || !drawn)) {
      Draw(slots, drawn);
      lastDraw = now;
    }
    if (running.empty()) break;
    std::vector<ChildProcess*> children;
    for (Slot* s : running) children.push_back(s->child.get());
    int timeoutMs = -1;
    if (live) {
      const auto due = lastDraw + RedrawEvery - std::chrono::steady_clock::now();
      timeoutMs = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(due).count() + 1));
    }
    for (size_t k : WaitForChildren(children, timeoutMs, !passedOn)) {
      Slot& s = *running[k];
      if (!TakeLines(s, plain)) continue;
      Finish(s);
      if (ended && !ended(s.index, s.result)) stopped = true;
    }
    running.erase(std::remove_if(running.begin(), running.end(), [](const Slot* s) { return s->ended; }),
                  running.end());
  }
}

}  // namespace

void PrintJson(const std::vector<Job>& jobs, const std::vector<JobResult>& results) {
  json ports = json::array();
  int worst = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    ports.push_back(ResultJson(jobs[i], results[i]));
    worst = Worse(worst, results[i].status);
  }
  const json all = {{"verb", jobs.empty() ? "" : jobs[0].verb}, {"status", worst}, {"ports", ports}};
  OutJson(all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

int RunChild(const Job& job) {
  CatchInterrupts();
  const JobResult r = RunJob(job, [](const std::string& step) {
    // Raw UTF-8 for the parent, not the console's code page.
    std::fwrite(("@step " + step + "\n").data(), 1, step.size() + 7, stdout);
    std::fflush(stdout);
  });
  const std::string line =
      "@result " + ResultJson(job, r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return r.status;
}

std::vector<JobResult> RunChildren(const std::vector<ChildRun>& runs, size_t maxJobs, Lang lang,
                                   const ChildEnded& ended) {
  std::vector<std::unique_ptr<Slot>> slots;
  for (const ChildRun& run : runs) {
    auto slot = std::make_unique<Slot>();
    slot->job.port = run.port;
    slot->job.labels.lang = lang;
    slot->label = run.label;
    slot->args = run.args;
    slots.push_back(std::move(slot));
  }
  const bool live = LiveTerminal();
  RunSlots(slots, std::max<size_t>(maxJobs, 1), live, !live, ended);
  std::vector<JobResult> results;
  for (const auto& s : slots) results.push_back(s->result);
  return results;
}

int RunManyPorts(Job job, std::vector<std::string> ports, const std::string& portsFile, bool jsonOut) {
  std::vector<std::string> files(ports.size(), "");
  if (!portsFile.empty()) {
    std::string text;
    if (ReadTextFile(portsFile, text, StreamFileIo()) != TextFileError::None) {
      Err("dimctl " + job.verb + ": " +
          texts::Fill(texts::CannotReadPortList.In(job.labels.lang),
                      {ArgText(portsFile), OpenFailureReason(portsFile, job.labels.lang)}) +
          "\n");
      return 2;
    }
    // One port a line, then optionally its own settings file; # a comment.
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      std::vector<std::string> words;
      size_t at = 0;
      while (words.size() < 2) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) break;
        const size_t stop = std::min(line.find_first_of(" \t\r", at), line.size());
        words.push_back(line.substr(at, stop - at));
        at = stop;
      }
      if (words.empty() || words[0][0] == '#') continue;
      ports.push_back(words[0]);
      files.push_back(words.size() > 1 ? words[1] : std::string());
    }
  }
  if (ports.empty()) {
    Err("dimctl " + job.verb + ": " + texts::NoPorts.In(job.labels.lang) + "\n");
    return 2;
  }
  std::vector<std::unique_ptr<Slot>> slots;
  for (size_t i = 0; i < ports.size(); ++i) {
    auto slot = std::make_unique<Slot>();
    slot->job = job;
    slot->job.port = ports[i];
    if (job.verb == "read") {
      // -o names a folder: one file a port, unless the list names its own.
      const std::string dir = job.file.empty() ? "." : job.file;
      slot->job.file = !files[i].empty() ? files[i] : JoinPath(dir, FileNameOf(ports[i]) + ".SDT");
    } else if (!files[i].empty()) {
      slot->job.file = files[i];
    }
    // Both would report done and one file would hold the other's read: refused
    // before any port is opened.
    if (job.verb == "read") {
      for (const auto& earlier : slots) {
        if (!SamePathName(earlier->job.file, slot->job.file)) continue;
        Err("dimctl read: " +
            texts::Fill(texts::OneReadFile.In(job.labels.lang),
                        {ArgText(earlier->job.port), ArgText(ports[i]), ArgText(slot->job.file)}) +
            "\n");
        return 2;
      }
    }
    if (job.verb == "read" && !portsFile.empty() && SameFile(portsFile, slot->job.file)) {
      Err("dimctl read: " +
          texts::Fill(texts::OutputIsInput.In(job.labels.lang), {ArgText(slot->job.file), ArgText(portsFile)}) + "\n");
      return 2;
    }
    std::string error;
    if (!CheckJob(slot->job, error)) {
      Err("dimctl " + job.verb + ": " + ports[i] + ": " + error + "\n");
      return 2;
    }
    if (job.verb == "write" || job.verb == "verify") {
      const FileResult loaded = ReadSettingsFile(slot->job.file, slot->job.image, nullptr, StreamFileIo());
      if (!loaded.Ok()) {
        Err("dimctl " + job.verb + ": " + ArgText(slot->job.file) + ": " +
            LoadFailureText(slot->job.file, loaded, job.labels.lang) + "\n");
        return 2;
      }
      slot->job.loaded = true;
    }
    slots.push_back(std::move(slot));
  }

  for (auto& slot : slots) {
    slot->label = slot->job.port;
    slot->args = ChildArgs(slot->job);
  }
  // The live table goes where the progress goes, stderr; stdout holds the result alone.
  const bool live = LiveTerminal() && !jsonOut;
  RunSlots(slots, slots.size(), live, !live && !jsonOut);

  int worst = 0;
  std::vector<Job> jobs;
  std::vector<JobResult> results;
  for (const auto& s : slots) {
    worst = Worse(worst, s->result.status);
    jobs.push_back(s->job);
    results.push_back(s->result);
  }
  if (jsonOut) {
    PrintJson(jobs, results);
  } else {
    PrintTable(slots);
  }
  return worst;
}

}  // namespace dimctl
