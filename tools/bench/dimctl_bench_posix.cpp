// Not a test: `dimctl write --verify` of one controller against its cycle
// floor, directly and as a many-port run of one port; and on 1 port against
// 8 ports at once. Each controller is its own simulator at 960 bytes/s. The
// floor is the 100-ms cycles the exchange needs: a request goes out on the
// first cycle after the answer before it is in, so each takes its line time
// both ways rounded up to whole cycles. Goals: at most 1.05 times the floor;
// 8 ports at most 1.5 times one. Each figure is the median of the runs.
//   dimctl_bench [RUNS]
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/seams.h"
#include "settings/settings_file.h"
#include "tools/bench/link_bench.h"
#include "tools/devsim/device.h"
#include "tools/devsim/line.h"

extern char** environ;

namespace {

using link_bench::Clock;
using link_bench::LineRate;

constexpr double CycleSeconds = 0.1;

// The requests of one port's run, in order: the version when a many-port
// run asks it first, the full write of the image, the full read.
std::vector<link_bench::Frame> RequestFrames(const SettingsImage& image, bool version) {
  link_bench::Recorder recorder;
  g_linkPort = &recorder;
  HoldSettings(image);
  if (version) SendReadVersion();
  SendWriteExternalInputs();
  for (int n = 1; n <= 5; ++n) SendWriteSchedule(n);
  for (char s : {'s', '1', '2', '3', '4', '5'}) SendReadBlock(s);
  g_linkPort = nullptr;
  ResetFrameState();
  return recorder.frames;
}

struct Floor {
  int cycles = 0;
  size_t bytes = 0;
};

// The simulator takes a request's line time, then paces its answer at the
// line rate; the wait ends with the answer's last byte.
Floor CycleFloor(const std::vector<link_bench::Frame>& requests) {
  devsim::SimulatedDevice device;
  Floor floor;
  for (const link_bench::Frame& f : requests) {
    const size_t answer = device.Receive(f).size();
    const double line = static_cast<double>(f.size() + (answer > 0 ? answer - 1 : 0)) / LineRate;
    floor.cycles += std::max(1, static_cast<int>(std::ceil(line / CycleSeconds - 1e-9)));
    floor.bytes += f.size() + answer;
  }
  return floor;
}

SettingsImage SiteImage() {
  SettingsImage image;
  // Fills the whole image first; the assignments below then replace only what this site uses.
  SetUnset(image);
  image.inputs.contactOnLevel = 80;
  image.inputs.contactOffLevel = DimOff;
  image.inputs.dimmingBands[0] = {0x18, 0x00, 0x23, 0x30};
  for (int s = 0; s < ScheduleCount; ++s) {
    image.schedules[s].period = {static_cast<uint8_t>(s + 1), 0x01, static_cast<uint8_t>(s + 1), 0x28};
    constexpr uint8_t Hours[4] = {0x06, 0x10, 0x14, 0x18};  // BCD
    // The level byte rises with i as 20, 40, 60 and 80, so the second step is 0x10, 0x30 with
    // level 40.
    for (int i = 0; i < 4; ++i)
      image.schedules[s].steps[i] = {Hours[i], 0x30, StepMarker, static_cast<uint8_t>(20 * i + 20),
                                     DimLinked, ColourSlot1};
  }
  return image;
}

std::string Sibling(const char* name) {
  char self[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(".");
  // Keeps the directory with its slash: /opt/bin/bench gives /opt/bin/dimctl. If the link could
  // not be read, "." has no slash, npos + 1 wraps to 0, and the bare name is left.
  return dir.substr(0, dir.find_last_of('/') + 1) + name;
}

// One `dimctl write PORT FILE --verify` (many: `--port PORT ...`); its
// seconds from the start to the end of the process, or -1 when it failed.
double RunDimctl(const std::string& dimctl, const std::vector<std::string>& ports, const std::string& file,
                 bool many) {
  std::vector<std::string> args = {dimctl, "write"};
  for (const auto& p : ports) {
    if (many) args.push_back("--port");
    args.push_back(p);
  }
  args.push_back(file);
  args.push_back("--verify");
  if (many) args.push_back("--json");  // no live lines
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

struct Figure {
  double median = -1, low = -1, high = -1;
};

Figure Runs(int runs, const std::string& dimctl, const std::vector<std::string>& ports, const std::string& file,
            bool many) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    const double t = RunDimctl(dimctl, ports, file, many);
    if (t < 0) return {};
    times.push_back(t);
    // The simulator has answered the last block before the run ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return {n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2, times.front(), times.back()};
}

void Print(const char* label, const Figure& f, double floorSeconds) {
  std::printf("%-34s %6.3f s (min %.3f, max %.3f)", label, f.median, f.low, f.high);
  if (floorSeconds > 0) std::printf("  %.3f times the floor (goal: at most 1.05)", f.median / floorSeconds);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const SettingsImage image = SiteImage();
  const std::string file = "/tmp/dimctl_bench_" + std::to_string(::getpid()) + ".SDT";
  if (!WriteSettingsFile(file, image).Ok()) {
    std::printf("cannot write %s\n", file.c_str());
    return 1;
  }
  constexpr int Ports = 8;
  std::vector<std::unique_ptr<devsim::SimulatedDevice>> devices;
  std::vector<std::unique_ptr<devsim::SerialLine>> lines;
  std::vector<std::string> paths;
  for (int i = 0; i < Ports; ++i) {
    devices.push_back(std::make_unique<devsim::SimulatedDevice>());
    devsim::DeviceOptions options;
    options.lineRate = LineRate;
    devices.back()->SetOptions(options);
    lines.push_back(std::make_unique<devsim::SerialLine>(*devices.back()));
    std::string error;
    if (!lines.back()->Start(devsim::LineConfig{}, error)) {
      std::printf("devsim: %s\n", error.c_str());
      return 1;
    }
    paths.push_back(lines.back()->Path());
  }
  const std::string dimctl = Sibling("dimctl");
  // Directly: the write and the read. A many-port run asks the version first.
  const Floor direct = CycleFloor(RequestFrames(image, false));
  const Floor many = CycleFloor(RequestFrames(image, true));
  std::printf("dimctl write --verify (full write, full read; a many-port run asks the version first),\n"
              "simulators at %d bytes/s, median of %d runs\n", LineRate, runs);
  std::printf("cycle floor, directly:            %6.3f s (%d cycles of 100 ms, %zu bytes both ways)\n",
              direct.cycles * CycleSeconds, direct.cycles, direct.bytes);
  std::printf("cycle floor, as a many-port run:  %6.3f s (%d cycles, %zu bytes)\n", many.cycles * CycleSeconds,
              many.cycles, many.bytes);
  const Figure one = Runs(runs, dimctl, {paths[0]}, file, false);
  const Figure oneMany = Runs(runs, dimctl, {paths[0]}, file, true);
  const Figure eight = Runs(runs, dimctl, paths, file, true);
  std::remove(file.c_str());
  if (one.median < 0 || oneMany.median < 0 || eight.median < 0) {
    std::printf("a run failed (%s)\n", dimctl.c_str());
    return 1;
  }
  Print("1 port, directly", one, direct.cycles * CycleSeconds);
  Print("1 port, as a many-port run", oneMany, many.cycles * CycleSeconds);
  Print("8 ports, one many-port run", eight, many.cycles * CycleSeconds);
  std::printf("8 ports take %.2f times as long as 1 in a many-port run (goal: at most 1.50)\n",
              eight.median / oneMany.median);
  return 0;
}
