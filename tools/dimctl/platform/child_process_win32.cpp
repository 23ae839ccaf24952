#include <windows.h>

#include <mutex>

#include "tools/dimctl/platform/child_process.h"

namespace dimctl {
namespace {

HANDLE AsHandle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
long long FromHandle(HANDLE h) { return static_cast<long long>(reinterpret_cast<intptr_t>(h)); }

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
  return true;
}

bool ChildProcess::Read(std::string& chunk) {
  char buffer[4096];
  DWORD n = 0;
  if (!ReadFile(AsHandle(output_), buffer, sizeof buffer, &n, nullptr) || n == 0) return false;
  chunk.assign(buffer, n);
  return true;
}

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
