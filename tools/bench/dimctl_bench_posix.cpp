// Not a test: `dimctl write --verify` on 1 port and on 8 ports at once, each
// against its own simulator at 960 bytes/s, next to the line time one port's
// bytes need. The goal: 8 ports take at most 1.5 times as long as one.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

// What one port's run puts on the line both ways: the version, the full
// write of the image, the full read.
size_t LineBytes(const SettingsImage& image) {
  link_bench::Recorder recorder;
  // The send functions write to this global port, so the recorder collects their frames without a
  // device. It is a local object, so the pointer has to be cleared before the function returns.
  g_linkPort = &recorder;
  // The image must be held before the write commands below, which take no image of their own.
  HoldSettings(image);
  SendReadVersion();
  SendWriteExternalInputs();
  for (int n = 1; n <= 5; ++n) SendWriteSchedule(n);
  for (char s : {'s', '1', '2', '3', '4', '5'}) SendReadBlock(s);
  g_linkPort = nullptr;
  ResetFrameState();
  const link_bench::LineBytes bytes = link_bench::CountBytes(recorder.frames);
  return bytes.sent + bytes.answered;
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

// One `dimctl write --port ... FILE --verify` on the given simulators; its
// seconds, or -1 when it failed.
double RunDimctl(const std::string& dimctl, const std::vector<std::string>& ports, const std::string& file) {
  std::vector<std::string> args = {dimctl, "write"};
  for (const auto& p : ports) {
    args.push_back("--port");
    args.push_back(p);
  }
  args.push_back(file);
  args.push_back("--verify");
  args.push_back("--json");  // no live lines
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change until the process has
  // been spawned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is discarded; error messages still reach the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Taken before the spawn, so the time includes starting the process.
  const auto start = Clock::now();
  pid_t pid;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  // A process ended by a signal counts as failed, like a non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

}  // namespace

int main() {
  const SettingsImage image = SiteImage();
  // The process ID keeps benches running at the same time from sharing a file.
  const std::string file = "/tmp/dimctl_bench_" + std::to_string(::getpid()) + ".SDT";
  if (!WriteSettingsFile(file, image).Ok()) {
    std::printf("cannot write %s\n", file.c_str());
    return 1;
  }
  constexpr int Ports = 8;
  // Each line is built on a reference to its device. The pointers keep the devices in place while
  // the vector grows, and declaring devices first means the lines are destroyed before them.
  std::vector<std::unique_ptr<devsim::SimulatedDevice>> devices;
  std::vector<std::unique_ptr<devsim::SerialLine>> lines;
  std::vector<std::string> paths;
  for (int i = 0; i < Ports; ++i) {
    devices.push_back(std::make_unique<devsim::SimulatedDevice>());
    devsim::DeviceOptions options;
    // The same rate is used for the line time printed below, so 1920 bytes at 960 bytes/s would be
    // 2.000 s.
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
  const size_t bytes = LineBytes(image);
  std::printf("dimctl write --verify (version, full write, full read), simulators at %d bytes/s\n", LineRate);
  std::printf("line time one port needs: %.3f s for %zu bytes both ways\n", static_cast<double>(bytes) / LineRate,
              bytes);
  // The runs follow one another, so the single port is timed without the other seven. Serving the
  // ports in turn would bring the ratio near 8, serving them together near 1.
  const double one = RunDimctl(dimctl, {paths[0]}, file);
  const double eight = RunDimctl(dimctl, paths, file);
  // Removed before the results are checked, so a failed run leaves no file behind.
  std::remove(file.c_str());
  if (one < 0 || eight < 0) {
    std::printf("a run failed (%s)\n", dimctl.c_str());
    return 1;
  }
  // The goal is only printed; a higher ratio does not change the exit code.
  std::printf("1 port    %6.3f s\n%d ports   %6.3f s\nratio     %6.2f (goal: at most 1.50)\n", one, Ports, eight,
              eight / one);
  return 0;
}
