#include <windows.h>

#include <atomic>
#include <memory>

#include "tools/dimctl/platform/interrupt.h"

namespace dimctl {
namespace {

std::atomic<bool> interrupted{false};

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Set at the first interrupt, and set it stays: a wait on it cannot miss an
// interrupt that came before the wait began.
const Handle interruptEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  interrupted = true;
  if (interruptEvent) SetEvent(interruptEvent.get());
  // A close gives the process a few seconds after this returns: long enough
  // for the session to close the port.
  if (event == CTRL_CLOSE_EVENT) Sleep(2000);
  return TRUE;
}

// A line read on a thread of its own, so that the caller can stop waiting
// for it at an interrupt; shared, since the read may outlive the wait.
struct PendingLine {
  std::string text;
  Typed end = Typed::End;
};

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

// A console's line, a character at a time, so that nothing after it is
// taken from the input.
void ReadConsoleLine(HANDLE input, PendingLine& pending) {
  std::wstring wide;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    // A read that Ctrl+C ends returns without a character, or fails as aborted.
    if (!ReadConsoleW(input, &c, 1, &got, nullptr)) {
      pending.end = GetLastError() == ERROR_OPERATION_ABORTED ? Typed::Interrupted : Typed::End;
      return;
    }
    if (got == 0) {
      pending.end = Typed::Interrupted;
      return;
    }
    if (c == L'\n') break;
    wide += c;
  }
  if (!wide.empty() && wide.back() == L'\r') wide.pop_back();
  // Ctrl+Z, Enter: the console's end of input.
  if (wide == L"\x1a") return;
  pending.text = Utf8(wide);
  pending.end = Typed::Line;
}

// A pipe's or a file's line, a byte at a time.
void ReadFileLine(HANDLE input, PendingLine& pending) {
  std::string bytes;
  bool whole = false;
  for (;;) {
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) break;
    whole = c == '\n';
    if (whole) break;
    bytes += c;
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (!whole && bytes.empty()) return;
  pending.text = bytes;
  pending.end = Typed::Line;
}

void ReadLine(PendingLine& pending) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) ReadConsoleLine(input, pending);
  else ReadFileLine(input, pending);
}

DWORD WINAPI ReadLineThread(void* param) {
  const std::unique_ptr<std::shared_ptr<PendingLine>> pending(static_cast<std::shared_ptr<PendingLine>*>(param));
  ReadLine(**pending);
  return 0;
}

}  // namespace

bool CatchInterrupts() { return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0; }

bool Interrupted() { return interrupted; }

long long InterruptWaitHandle() {
  return interruptEvent ? static_cast<long long>(reinterpret_cast<intptr_t>(interruptEvent.get())) : -1;
}

Typed ReadTypedLine(std::string& line) {
  line.clear();
  if (Interrupted()) return Typed::Interrupted;
  auto pending = std::make_shared<PendingLine>();
  auto param = std::make_unique<std::shared_ptr<PendingLine>>(pending);
  const Handle thread(CreateThread(nullptr, 0, ReadLineThread, param.get(), 0, nullptr));
  if (!thread) {
    ReadLine(*pending);
  } else {
    param.release();  // the thread's now
    const HANDLE waits[2] = {thread.get(), interruptEvent.get()};
    WaitForMultipleObjects(interruptEvent ? 2 : 1, waits, FALSE, INFINITE);
    // At an interrupt the read is left as it is: the program is ending.
    if (Interrupted()) return Typed::Interrupted;
  }
  line = pending->text;
  return pending->end;
}

}  // namespace dimctl
