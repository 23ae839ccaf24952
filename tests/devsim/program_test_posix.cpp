// The devsim program itself, run as the tests' child process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/devsim/tool_side.h"

using namespace devsim_test;

namespace {

const std::string Program = DIM_BINARY_DIR "/tools/devsim";

// Owns both ends of a pipe. A descriptor of -1 stands for an end that is closed or was never
// opened, so closing twice does nothing and the destructor cannot close a number the system has
// since given to something else.
class Pipe {
 public:
  Pipe() { if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1; }
  ~Pipe() { CloseRead(); CloseWrite(); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseRead() { if (fds_[0] >= 0) ::close(fds_[0]); fds_[0] = -1; }
  void CloseWrite() { if (fds_[1] >= 0) ::close(fds_[1]); fds_[1] = -1; }

 private:
  int fds_[2];
};

// The program with its standard output and error on pipes; killed and
// reaped at the end of the scope if it is still running.
class Child {
 public:
  // Both pipes are members and so exist before this body forks. The child puts their write ends in
  // place of descriptors 1 and 2 and becomes the program; if execv fails it leaves with 127, which
  // Wait then returns.
  explicit Child(const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out_.write(), 1);
      ::dup2(err_.write(), 2);
      std::vector<char*> argv{const_cast<char*>(Program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(Program.c_str(), argv.data());
      ::_exit(127);
    }
    // If the parent kept a write end open, read would never report the end of output and Wait
    // would sit out the 10 s poll instead.
    out_.CloseWrite();
    err_.CloseWrite();
  }
  ~Child() {
    // A status_ of 0 or more means Wait has reaped the child; its pid may belong to another
    // process by then and must not be killed.
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Signal(int signo) { ::kill(pid_, signo); }

  // Exit status, after all output has been read.
  int Wait() {
    // The program is not expected to print this text, so the reads run on to the end of output or
    // a 10 s silence. They come before waitpid because a child blocked on a full pipe could not
    // exit.
    ReadUntil(out_.read(), out, "\x01never");
    ReadUntil(err_.read(), err, "\x01never");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // A death by signal shows as 128 plus its number: SIGKILL, 9, gives 137. The result is never
    // negative, so it also marks the child as reaped.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // Reads standard output (or error) until it holds `text`; false after 10 s without it.
  bool OutputHas(const std::string& text) { return ReadUntil(out_.read(), out, text); }
  bool ErrorHas(const std::string& text) { return ReadUntil(err_.read(), err, text); }

  std::string out;
  std::string err;

 private:
  // Searches what earlier calls collected before it reads, so text that has already arrived is
  // found at once. The 10 s apply to each wait and start again with every chunk; the end of output
  // returns false too.
  static bool ReadUntil(int fd, std::string& into, const std::string& text) {
    while (into.find(text) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      into.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  Pipe out_;
  Pipe err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string TempPath(const std::string& name) { return "/tmp/devsim_prog_" + std::to_string(::getpid()) + "_" + name; }

void WriteFile(const std::string& path, const Bytes_& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes_ ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes_(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(DevsimProgram, UsageAndBadInput) {
  const std::string shortFile = TempPath("short.SDT");
  WriteFile(shortFile, Bytes_(100, 0xFF));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // expected in standard output
    std::string err;  // expected in standard error
  } cases[] = {
      {{"--help"}, 0, "usage: devsim", ""},
      {{"--bogus"}, 2, "", "unknown option --bogus"},
      {{"--rate"}, 2, "", "--rate needs a value"},
      {{"--rate", "fast"}, 2, "", "bad value for --rate"},
      {{"--delay", "-5"}, 2, "", "bad value for --delay"},
      {{"--fault", "loud"}, 2, "", "bad value for --fault"},
      {{"--version", "1.2.0"}, 2, "", "bad value for --version"},
      {{"--clock", "20001332000000"}, 2, "", "bad value for --clock"},
      {{"--correction", "G1"}, 2, "", "bad value for --correction"},
      {{"--port", "3"}, 2, "", "unknown option --port"},
      {{"--load", "/nonexistent/x.SDT"}, 2, "", "cannot open the settings file /nonexistent/x.SDT"},
      {{"--load", shortFile}, 2, "", "holds 100 bytes, not 384"},
      {{"--log", "/nonexistent/log"}, 2, "", "cannot write the log file"},
  };
  for (const auto& c : cases) {
    Child child(c.args);
    const int status = child.Wait();
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(status, c.status) << what;
    EXPECT_NE(child.out.find(c.out), std::string::npos) << what << ": " << child.out;
    EXPECT_NE(child.err.find(c.err), std::string::npos) << what << ": " << child.err;
    // Only the two unknown-option rows have "option" in their message; they must print the usage
    // as well.
    if (c.status == 2 && c.err.find("option") != std::string::npos) {
      EXPECT_NE(child.err.find("usage: devsim"), std::string::npos) << what;
    }
  }
  ::unlink(shortFile.c_str());
}

class DevsimServing : public ToolSide {};

TEST_F(DevsimServing, ServesLoadsSavesAndStopsCleanly) {
  const std::string load = TempPath("in.SDT");
  const std::string save = TempPath("out.SDT");
  const std::string log = TempPath("log.txt");
  const std::string link = TempPath("link");
  Bytes_ image(devsim::ImageSize);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0x30 + i % 64);
  WriteFile(load, image);
  ::unlink(save.c_str());

  Child child({"--load", load, "--save", save, "--log", log, "--link", link, "--version", "2.34.5", "--clock",
               "20001225093000", "--stop-clock", "--correction", "a7"});
  ASSERT_TRUE(child.OutputHas("\n")) << child.err;
  EXPECT_EQ(child.out.rfind("devsim: serving on /dev/pts/", 0), 0u) << child.out;
  EXPECT_NE(child.out.find("(link " + link + ")"), std::string::npos) << child.out;

  const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  tcgetattr(fd, &t);
  // Raw mode keeps the terminal layer from echoing, translating or holding back bytes until a
  // newline, so frames pass unchanged.
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  // Sends a request and collects at least `count` bytes. After 5 s of silence it returns what it
  // has, so a short answer fails the comparison instead of hanging the test; surplus bytes from
  // the last read are kept and fail it too.
  auto exchange = [fd](const Bytes_& request, size_t count) {
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    Bytes_ got;
    while (got.size() < count) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      uint8_t buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  };

  // The loaded schedule 1 as the in-process device answers it, loaded as a write leaves it.
  devsim::SimulatedDevice reference;
  reference.LoadAsWritten(image.data());
  const Bytes_ readSchedule = Sent([] { SendReadBlock('1'); });
  EXPECT_EQ(exchange(readSchedule, 98), reference.Receive(readSchedule));
  // The version 2.34.5 given on the command line comes back as its digits, 2345, after the code
  // V2.
  EXPECT_EQ(exchange(MakeFrame("V1"), 10), MakeFrame("V22345"));
  // --stop-clock makes this exact: a running clock could have moved past 09:30:00.
  EXPECT_EQ(exchange(MakeFrame("T2"), 20), MakeFrame("T320001225093000"));
  EXPECT_EQ(exchange(MakeFrame("T5"), 8), MakeFrame("T6A7"));

  g_scheduleTable[1] = SampleSchedule();
  EXPECT_EQ(exchange(Sent([] { SendWriteSchedule(2); }), 1), Bytes_{ACK});
  ::close(fd);

  child.Signal(SIGUSR1);
  // The message is the sign that the save is done; reading the file straight after the signal
  // would race with the program.
  ASSERT_TRUE(child.ErrorHas("devsim: saved " + save)) << child.err;
  Bytes_ expected(devsim::ImageSize);
  reference.SaveImage(expected.data());
  // Schedule 2 is entry 1 of the zero-based table but block 2 of the image, as one block stands
  // ahead of schedule 1.
  std::memcpy(expected.data() + 2 * BlockSize, &g_scheduleTable[1], BlockSize);
  EXPECT_EQ(ReadFile(save), expected);

  ::unlink(save.c_str());
  // With the first save deleted, the file can only match again if the exit writes it.
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 0) << child.err;
  EXPECT_EQ(ReadFile(save), expected) << "saved again on exit";
  const Bytes_ logBytes = ReadFile(log);
  EXPECT_EQ(std::string(logBytes.begin(), logBytes.end()), "D2 1\nV1\nT2\nT5\nD1 2 ok\n");
  struct stat st{};
  // lstat looks at the link itself. stat would follow it to the vanished pty and fail even if the
  // link were still there.
  EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link outlived the program";
  for (const auto& p : {load, save, log}) ::unlink(p.c_str());
}

TEST(DevsimProgram, StopsOnInterruptAndLogsToStandardError) {
  Child child({});
  ASSERT_TRUE(child.OutputHas("\n"));
  // Without --link the path is taken from the first line, from /dev/pts/ up to the newline.
  const std::string path = child.out.substr(child.out.find("/dev/pts/"), child.out.find('\n') - child.out.find("/dev/pts/"));
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  const Bytes_ f = MakeFrame("Q7");
  ASSERT_EQ(::write(fd, f.data(), f.size()), static_cast<ssize_t>(f.size()));
  EXPECT_TRUE(child.ErrorHas("Q7 unknown code\n")) << child.err;
  ::close(fd);
  child.Signal(SIGINT);
  // The program must catch the signal and exit by itself; dying from SIGINT, 2, would give 130.
  EXPECT_EQ(child.Wait(), 0) << child.err;
}

}  // namespace
