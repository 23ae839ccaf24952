#include <windows.h>

#include <cstdint>
#include <mutex>

#include "tools/dimctl/platform/child_process.h"
#include "tools/dimctl/platform/interrupt.h"

namespace dimctl {

// An anonymous pipe cannot be waited on: a thread a child reads its pipe
// and tells the one wait through an event that all readers share.
struct ChildProcess::Output {
  HANDLE pipe = nullptr;
  std::mutex lock;
  std::string bytes;  // read, not yet taken
  bool ended = false;
  HANDLE thread = nullptr;
};

namespace {

HANDLE AsHandle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
long long FromHandle(HANDLE h) { return static_cast<long long>(reinterpret_cast<intptr_t>(h)); }

// Set by every reader after it has added bytes or marked the end.
HANDLE OutputEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Blocking reads on a thread with a small stack: a run of a thousand
// children keeps a thread each, in a 32-bit process too.
constexpr SIZE_T ReaderStack = 64 * 1024;

DWORD WINAPI ReadPipe(void* param) {
  ChildProcess::Output& out = *static_cast<ChildProcess::Output*>(param);
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    const bool got = ReadFile(out.pipe, buffer, sizeof buffer, &n, nullptr) && n > 0;
    {
      std::lock_guard<std::mutex> lock(out.lock);
      if (got) out.bytes.append(buffer, n);
      else out.ended = true;
    }
    SetEvent(OutputEvent());
    if (!got) return 0;
  }
}

// One argument as the C runtime splits a command line.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string q = "\"";
  int backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') q.append(static_cast<size_t>(backslashes * 2 + 1), '\\');
    else q.append(static_cast<size_t>(backslashes), '\\');
    backslashes = 0;
    q += c;
  }
  q.append(static_cast<size_t>(backslashes * 2), '\\');
  return q + "\"";
}

// The job every child joins: closed by the system when this process ends in
// any way, which ends every child still in it, as a child must never outlive
// its parent (an orphan would go on writing a controller that nothing
// journals). Null when the system gives none; the children run all the same.
HANDLE ChildrenJob() {
  static const HANDLE job = [] {
    const HANDLE j = CreateJobObjectA(nullptr, nullptr);
    if (!j) return j;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return j;
    CloseHandle(j);
    return static_cast<HANDLE>(nullptr);
  }();
  return job;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ != -1 && !waited_) {
    Stop();
    Wait();
  }
  // The child has ended, and with it the pipe the reader is on.
  if (read_ && read_->thread) {
    WaitForSingleObject(read_->thread, INFINITE);
    CloseHandle(read_->thread);
  }
  if (pid_ != -1) CloseHandle(AsHandle(pid_));
  if (output_ != -1) CloseHandle(AsHandle(output_));
}

bool ChildProcess::Start(const std::vector<std::string>& args, std::string& error) {
  // Ports start their children from threads of their own. Every inheritable
  // handle goes to every child made while it is open, so one child holding
  // another's write end would keep that pipe from ending with its own child:
  // one start at a time, until the write end is closed here.
  static std::mutex starting;
  std::lock_guard<std::mutex> lock(starting);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    error = "cannot make a pipe";
    return false;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + Quoted(a);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // Suspended until it is in the job, so not one instruction of it runs outside.
  const BOOL ok =
      CreateProcessA(args[0].c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    error = "cannot start " + args[0];
    return false;
  }
  if (const HANDLE job = ChildrenJob()) AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  pid_ = FromHandle(pi.hProcess);
  output_ = FromHandle(readEnd);
  read_ = std::make_shared<Output>();
  read_->pipe = readEnd;
  read_->thread = CreateThread(nullptr, ReaderStack, ReadPipe, read_.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!read_->thread) {
    error = "cannot start a thread to read " + args[0];
    Stop();
    Wait();
    return false;
  }
  return true;
}

bool ChildProcess::TakeOutput(std::string& chunk) {
  if (!read_) return false;
  std::lock_guard<std::mutex> lock(read_->lock);
  chunk += read_->bytes;
  read_->bytes.clear();
  return !read_->ended;
}

std::vector<size_t> WaitForChildren(const std::vector<ChildProcess*>& children, int timeoutMs, bool interrupts) {
  if (interrupts && Interrupted()) return {};
  const HANDLE output = OutputEvent();
  // Lowered before the look, so that a reader's bytes after it still end the wait.
  ResetEvent(output);
  std::vector<size_t> ready;
  for (size_t i = 0; i < children.size(); ++i) {
    const std::shared_ptr<ChildProcess::Output>& out = children[i]->read_;
    if (!out) {
      ready.push_back(i);
      continue;
    }
    std::lock_guard<std::mutex> lock(out->lock);
    if (!out->bytes.empty() || out->ended) ready.push_back(i);
  }
  if (!ready.empty()) return ready;
  // Without the event nothing can be waited on: every child is looked at.
  if (!output) {
    for (size_t i = 0; i < children.size(); ++i) ready.push_back(i);
    return ready;
  }
  HANDLE waits[2] = {output, nullptr};
  DWORD count = 1;
  const long long interrupt = InterruptWaitHandle();
  if (interrupts && interrupt != -1) waits[count++] = AsHandle(interrupt);
  if (WaitForMultipleObjects(count, waits, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) !=
      WAIT_OBJECT_0)
    return ready;
  for (size_t i = 0; i < children.size(); ++i) {
    const std::shared_ptr<ChildProcess::Output>& out = children[i]->read_;
    std::lock_guard<std::mutex> lock(out->lock);
    if (!out->bytes.empty() || out->ended) ready.push_back(i);
  }
  return ready;  // none: set by the reader of a child not asked about
}

size_t MaxChildren() { return SIZE_MAX; }

int ChildProcess::Wait() {
  if (waited_ || pid_ == -1) return status_;
  WaitForSingleObject(AsHandle(pid_), INFINITE);
  DWORD code = 3;
  GetExitCodeProcess(AsHandle(pid_), &code);
  waited_ = true;
  // STATUS_CONTROL_C_EXIT: Ctrl+C ended it before its own handler was in place.
  status_ = code <= 255 ? static_cast<int>(code) : code == 0xC000013AUL ? 130 : 3;
  return status_;
}

// The children share the console, so Ctrl+C reaches them by itself; this is
// for the parent's own reasons to stop one.
void ChildProcess::Stop() {
  if (pid_ != -1 && !waited_) TerminateProcess(AsHandle(pid_), 130);
}

std::string SelfPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n > 0 && n < sizeof path) return std::string(path, n);
  return "dimctl";
}

bool IsTerminal(std::FILE* stream) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace dimctl
