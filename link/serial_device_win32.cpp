// The serial device on a Win32 COM port, opened for overlapped I/O.
#include <windows.h>

#include <string>

#include "link/serial_device.h"

namespace {

// Sole owner of a kernel handle. Null and INVALID_HANDLE_VALUE both count as empty, because
// CreateEventA reports failure with the first and CreateFileA with the second.
class Handle {
 public:
  Handle() = default;
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Reset(HANDLE h = nullptr) {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_ = nullptr;
};

constexpr DWORD PurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Manual reset matters for endEvent_: once set it stays set, and so ends later waits too, until
// ArmWait resets it.
HANDLE NewManualResetEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// The system's words for an error code, as UTF-8 on one line without its full stop.
std::string SystemText(DWORD code) {
  wchar_t* wide = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in wide, hence the cast,
  // and LocalFree must release it.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string text;
  if (n > 0 && wide) {
    // The first call only measures, the second converts. n leaves out the terminating null, so
    // text gets none either.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text.data(), bytes, nullptr, nullptr);
  }
  if (wide) LocalFree(wide);
  // "Access is denied.\r\n" becomes "Access is denied"; line breaks inside the message are turned
  // into spaces further down.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // The Japanese full stop too.
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE3\x80\x82") == 0) text.resize(text.size() - 3);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text.empty() ? "error " + std::to_string(code) : text;
}

class Win32SerialDevice : public SerialDevice {
 public:
  ~Win32SerialDevice() override { Close(); }

  // The events are made before the device, since each overlapped record needs its event before the
  // first request. The failure paths go through Close, so nothing stays open after a 0.
  int Open(const DeviceSettings& s) override {
    Close();
    readEvent_.Reset(NewManualResetEvent());
    writeEvent_.Reset(NewManualResetEvent());
    // A handle opened for overlapped I/O needs a record of its own for
    // WaitCommEvent; the end event lets Close end that wait without the driver.
    waitEvent_.Reset(NewManualResetEvent());
    endEvent_.Reset(NewManualResetEvent());
    if (!readEvent_.valid() || !writeEvent_.valid() || !waitEvent_.valid() || !endEvent_.valid()) {
      Close();
      return 0;
    }
    readRecord_ = {};
    readRecord_.hEvent = readEvent_.get();
    writeRecord_ = {};
    writeRecord_.hEvent = writeEvent_.get();
    waitRecord_ = {};
    waitRecord_.hEvent = waitEvent_.get();

    failure_.clear();
    // Share mode 0 makes the open exclusive. Close has already emptied device_, so this Reset
    // closes nothing and GetLastError below still tells of CreateFileA.
    device_.Reset(CreateFileA(s.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device_.valid()) {
      failure_ = SystemText(GetLastError());
      Close();
      return 0;
    }
    SetCommMask(device_.get(), EV_RXCHAR);
    SetupComm(device_.get(), 4096, 4096);
    PurgeComm(device_.get(), PurgeAll);
    timeouts_ = {};
    timeouts_.ReadIntervalTimeout = MAXDWORD;
    timeouts_.ReadTotalTimeoutMultiplier = 0;
    timeouts_.ReadTotalTimeoutConstant = 1000;
    // Milliseconds a byte in whole numbers: 9600 baud gives 2, so 100 bytes may take 200 ms. Above
    // 19200 baud the division gives 0, and with the constant at 0 too, writes have no time-out.
    timeouts_.WriteTotalTimeoutMultiplier = s.baud == 0 ? 0 : 19200 / s.baud;
    timeouts_.WriteTotalTimeoutConstant = 0;
    SetCommTimeouts(device_.get(), &timeouts_);

    dcb_ = {};
    dcb_.DCBlength = sizeof dcb_;
    // Fields not set below keep the values the driver reports here.
    GetCommState(device_.get(), &dcb_);
    dcb_.BaudRate = s.baud;
    dcb_.ByteSize = s.byteSize;
    dcb_.Parity = s.parity;
    dcb_.StopBits = s.stopBits;
    dcb_.fBinary = 1;
    dcb_.fParity = 1;
    dcb_.fOutxDsrFlow = (s.flags & 0x01) ? 1 : 0;
    dcb_.fDtrControl = (s.flags & 0x01) ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    dcb_.fOutxCtsFlow = (s.flags & 0x02) ? 1 : 0;
    dcb_.fRtsControl = (s.flags & 0x02) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb_.fOutX = (s.flags & 0x04) ? 1 : 0;
    dcb_.fInX = (s.flags & 0x04) ? 1 : 0;
    dcb_.XonChar = static_cast<char>(s.xonChar);
    dcb_.XoffChar = static_cast<char>(s.xoffChar);
    dcb_.XonLim = 100;
    dcb_.XoffLim = 100;
    if (!SetCommState(device_.get(), &dcb_)) {
      // The error must be fetched before Close, whose CloseHandle calls may replace it.
      failure_ = SystemText(GetLastError());
      Close();
      return 0;
    }
    return 1;
  }

  bool IsOpen() const override { return device_.valid(); }
  std::string FailureText() const override { return failure_; }

  // Leaves failure_ alone, so FailureText still has the reason after a failed Open. A reader must
  // be out of WaitForData before this is called, as that method uses the handles and waitRecord_;
  // SerialPort::Close ends the wait and joins its thread first.
  void Close() override {
    device_.Reset();
    readEvent_.Reset();
    writeEvent_.Reset();
    waitEvent_.Reset();
    endEvent_.Reset();
  }

  // Undoes both halves of EndWait: the set event and the emptied mask.
  int ArmWait() override {
    if (!device_.valid()) return 0;
    ResetEvent(endEvent_.get());
    return SetCommMask(device_.get(), EV_RXCHAR) ? 1 : 0;
  }

  int WaitForData() override {
    if (!device_.valid()) return WaitFailed;
    // Looked at before the queue, so a line that keeps sending cannot hide an EndWait.
    if (WaitForSingleObject(endEvent_.get(), 0) == WAIT_OBJECT_0) return WaitEnded;
    // Bytes already queued need no event: one that came while the last pass
    // drained may have been reported then.
    if (BytesWaiting() > 0) return WaitData;
    waitEvents_ = 0;
    if (WaitCommEvent(device_.get(), &waitEvents_, &waitRecord_)) return Result();
    if (GetLastError() != ERROR_IO_PENDING) return WaitFailed;
    const HANDLE wake[2] = {waitEvent_.get(), endEvent_.get()};
    DWORD done = 0;
    // If both events are set, the lower index wins and the finished wait is handled as such;
    // Result still gives WaitEnded when its event set is empty.
    if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) == WAIT_OBJECT_0) {
      if (!GetOverlappedResult(device_.get(), &waitRecord_, &done, FALSE)) return WaitFailed;
      return Result();
    }
    // Ended from Close: the pending wait must be over before its record and
    // waitEvents_ are used again.
    CancelIo(device_.get());
    // TRUE blocks until the cancelled request is really over.
    GetOverlappedResult(device_.get(), &waitRecord_, &done, TRUE);
    return WaitEnded;
  }

  // Runs on another thread than the wait. The event wakes WaitForMultipleObjects and stops later
  // calls, and the empty mask makes a pending WaitCommEvent complete without events.
  void EndWait() override {
    if (!device_.valid()) return;
    SetEvent(endEvent_.get());
    SetCommMask(device_.get(), 0);
  }

  // 0 stands for an empty queue, a closed device and a failed call alike.
  uint32_t BytesWaiting() override {
    if (!device_.valid()) return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(device_.get(), &errors, &status)) return 0;
    return status.cbInQue;
  }

  uint32_t Read(uint8_t* buffer, uint32_t n) override {
    if (!device_.valid()) return 0;
    DWORD got = 0;
    if (ReadFile(device_.get(), buffer, n, &got, &readRecord_)) return got;
    if (GetLastError() == ERROR_IO_PENDING) return Finish(readRecord_);
    ClearErrors();
    return 0;
  }

  uint32_t Write(const uint8_t* bytes, uint32_t n) override {
    if (!device_.valid()) return 0;
    DWORD put = 0;
    // A write may finish at once or stay pending; either way the caller blocks until the count is
    // known, so bytes need to live only as long as the call.
    if (WriteFile(device_.get(), bytes, n, &put, &writeRecord_)) return put;
    if (GetLastError() == ERROR_IO_PENDING) return Finish(writeRecord_);
    ClearErrors();
    return 0;
  }

  int Escape(LineOp op) override {
    if (!device_.valid()) return 0;
    DWORD function = SETRTS;
    if (op == LineOp::SetDtr) function = SETDTR;
    if (op == LineOp::ClearDtr) function = CLRDTR;
    if (op == LineOp::ClearRts) function = CLRRTS;
    return EscapeCommFunction(device_.get(), function) ? 1 : 0;
  }

  void Purge() override {
    if (device_.valid()) PurgeComm(device_.get(), PurgeAll);
  }

 private:
  std::string failure_;  // the system's words for why Open failed

  int Result() const { return (waitEvents_ & EV_RXCHAR) ? WaitData : WaitEnded; }

  void ClearErrors() {
    DWORD errors = 0;
    ClearCommError(device_.get(), &errors, nullptr);
  }

  // The count of a pending read or write, once it has completed.
  uint32_t Finish(OVERLAPPED& record) {
    DWORD count = 0;
    for (;;) {
      // TRUE waits for completion. A write cut short by its time-out still completes, with a count
      // below the one asked for.
      if (GetOverlappedResult(device_.get(), &record, &count, TRUE)) return count;
      if (GetLastError() != ERROR_IO_INCOMPLETE) break;
    }
    ClearErrors();
    return 0;
  }

  Handle device_;
  Handle readEvent_;
  Handle writeEvent_;
  Handle waitEvent_;
  Handle endEvent_;
  // One record for each kind of request, because a write from one thread may overlap the reader's
  // wait or read.
  OVERLAPPED readRecord_{};
  OVERLAPPED writeRecord_{};
  OVERLAPPED waitRecord_{};
  // The driver fills this in when a pending wait completes, after WaitCommEvent has returned, so
  // it has to be a member and not a local of WaitForData.
  DWORD waitEvents_ = 0;
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
};

}  // namespace

// The POSIX source defines the same function, so a build may link only one of the two.
std::unique_ptr<SerialDevice> MakePlatformSerialDevice() { return std::make_unique<Win32SerialDevice>(); }
