// The device's end on Windows: a COM port, e.g. one side of a null-modem pair.
#include <windows.h>

#include "tools/devsim/line.h"

namespace devsim {
namespace {

// Tests against INVALID_HANDLE_VALUE rather than null, because that is how CreateFileA reports
// failure.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

std::string Reason(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

// Configure has to succeed before the first Read or Write: it sets the line format and the
// time-outs that keep both calls from blocking for good.
class ComEndpoint : public LineEndpoint {
 public:
  ComEndpoint(HANDLE h, std::string path) : handle_(h), path_(std::move(path)) {}

  bool Configure(std::string& error) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starts from the port's present state, so the fields not assigned below keep valid driver
    // values.
    if (!GetCommState(handle_.get(), &dcb)) {
      error = Reason("cannot read the line settings of " + path_);
      return false;
    }
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    // With no CTS or DSR handshake, output does not wait for a peer that leaves those lines low.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    // With XON/XOFF off, bytes equal to those two characters pass as data; fNull off likewise
    // keeps zero bytes.
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    // If this were TRUE, a line error would block further reads and writes until ClearCommError is
    // called.
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(handle_.get(), &dcb)) {
      error = Reason("cannot set 9600 8N1 on " + path_);
      return false;
    }
    // Drops bytes queued before the new settings took effect, so they cannot reach the frame
    // assembler.
    PurgeComm(handle_.get(), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    // Same 50 ms as ReadTimeoutMs in line.cpp, so Serve's reads need no further change of the
    // time-outs.
    return SetReadTimeout(50, error);
  }

  int Read(uint8_t* bytes, int capacity, int timeoutMs) override {
    std::string ignored;
    // Windows keeps time-outs on the handle, not per call, so they are set again only when the
    // requested value differs.
    if (timeoutMs != timeoutMs_ && !SetReadTimeout(timeoutMs, ignored)) return -1;
    DWORD got = 0;
    // A time-out is a success with got at 0, which matches the 0 that LineEndpoint::Read promises.
    if (!ReadFile(handle_.get(), bytes, static_cast<DWORD>(capacity), &got, nullptr)) {
      DWORD errors = 0;
      ClearCommError(handle_.get(), &errors, nullptr);
      return -1;
    }
    return static_cast<int>(got);
  }

  bool Write(const uint8_t* bytes, int count) override {
    DWORD done = 0;
    if (!WriteFile(handle_.get(), bytes, static_cast<DWORD>(count), &done, nullptr)) {
      DWORD errors = 0;
      ClearCommError(handle_.get(), &errors, nullptr);
      return false;
    }
    // A short write counts as failure; the rest is not retried, unlike in the pty endpoint.
    return done == static_cast<DWORD>(count);
  }

  std::string Path() const override { return path_; }

 private:
  // A read returns at once with what has arrived, or after the time-out.
  bool SetReadTimeout(int timeoutMs, std::string& error) {
    COMMTIMEOUTS t{};
    // Windows treats this as a special case: interval and multiplier must both be MAXDWORD, and
    // the constant above zero and below MAXDWORD.
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
    t.WriteTotalTimeoutMultiplier = 0;
    // With a zero multiplier the limit is 2 seconds for a write of any length, which also bounds
    // how long a blocked write can hold up Stop.
    t.WriteTotalTimeoutConstant = 2000;
    if (!SetCommTimeouts(handle_.get(), &t)) {
      error = Reason("cannot set the time-outs of " + path_);
      return false;
    }
    // Stored only after success, so a failed change is tried again by the next Read.
    timeoutMs_ = timeoutMs;
    return true;
  }

  Handle handle_;
  std::string path_;
  int timeoutMs_ = -1;
};

}  // namespace

std::unique_ptr<LineEndpoint> OpenLineEndpoint(const LineConfig& config, std::string& error) {
  // The device prefix is needed for ports above 9: comPort 12 gives \\.\COM12, where plain COM12
  // would not open.
  const std::string path = "\\\\.\\COM" + std::to_string(config.comPort);
  // Share mode 0 makes the port exclusive, and without the overlapped flag ReadFile and WriteFile
  // block until done or timed out.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = Reason("cannot open " + path);
    return nullptr;
  }
  auto endpoint = std::make_unique<ComEndpoint>(h, path);
  if (!endpoint->Configure(error)) return nullptr;
  return endpoint;
}

}  // namespace devsim
