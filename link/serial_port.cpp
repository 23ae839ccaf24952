#include "link/serial_port.h"

#include <algorithm>
#include <system_error>

#include "protocol/thread_priority.h"

namespace {

std::atomic<long long> lookIntervalMs{100};
constexpr int Looks = 10;
// After a failed device wait (an adapter pulled out): neither spin nor stop
// looking at the running flag.
constexpr auto FailedWaitPause = std::chrono::milliseconds(100);

}  // namespace

void SetCloseLookInterval(std::chrono::milliseconds interval) { lookIntervalMs = interval.count(); }

SerialPort::SerialPort(std::unique_ptr<SerialDevice> device)
    : device_(std::move(device)), chunk_(new uint8_t[ChunkSize]) {}

SerialPort::~SerialPort() {
  // The owner closes first; this only keeps a forgotten reader from
  // outliving the object.
  Close();
}

int SerialPort::Open(const PortSettings& settings, uint8_t xonChar, uint8_t xoffChar) {
  Close();
  const DeviceSettings device{settings.devicePath, settings.baudRate,   settings.byteSize, settings.parity,
                              settings.stopBits,   settings.flowControl, xonChar,           xoffChar};
  if (!device_->Open(device)) return 0;
  running_ = 1;
  readerEnded_ = false;
  try {
    reader_ = std::thread(&SerialPort::PortReader, this);
  } catch (const std::system_error&) {
    running_ = 0;
    readerEnded_ = true;
    device_->Close();
    return 0;
  }
  device_->Escape(LineOp::SetRts);
  device_->Escape(LineOp::SetDtr);
  return 1;
}

void SerialPort::Close() {
  running_ = 0;
  if (!device_->IsOpen()) return;
  device_->EndWait();
  // The device is never closed under a reader that may still use it, and
  // the reader is never killed (it may hold LinkLock): after the ten looks
  // Close keeps ending the wait and looking until the reader is out.
  // Each look follows its sleep, also when the reader has already ended;
  // a prompt close's wait for a look ends with the reader.
  for (int look = 1;; ++look) {
    const std::chrono::milliseconds interval(lookIntervalMs.load());
    if (promptClose_) {
      std::unique_lock<std::mutex> lock(endMutex_);
      ended_.wait_for(lock, interval, [&] { return readerEnded_.load(); });
    } else {
      std::this_thread::sleep_for(interval);
    }
    if (readerEnded_) break;
    if (look >= Looks) device_->EndWait();
  }
  if (reader_.joinable()) reader_.join();
  device_->Escape(LineOp::ClearDtr);
  device_->Escape(LineOp::ClearRts);
  device_->Purge();
  device_->Close();
}

uint32_t SerialPort::Write(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return 0;
  return device_->Write(bytes, count);
}

uint32_t SerialPort::Read(uint8_t* buffer, uint32_t maximum) {
  const uint32_t n = std::min(maximum, device_->BytesWaiting());
  if (n == 0) return 0;
  return device_->Read(buffer, n);
}

void SerialPort::OnReceive(const uint8_t*, int32_t) {}

void SerialPort::OnLineGone(const std::string&) {}

void SerialPort::PortReader() {
  struct EndMark {
    SerialPort& port;
    ~EndMark() {
      {
        std::lock_guard<std::mutex> lock(port.endMutex_);
        port.readerEnded_ = true;
      }
      port.ended_.notify_all();
    }
  } mark{*this};

  SetCurrentThreadPriority(ThreadPriority::AboveNormal);
  if (!device_->ArmWait()) return;
  while (running_) {
    const int event = device_->WaitForData();
    if (event == WaitGone) {
      OnLineGone(device_->FailureText());
      return;
    }
    if (event == WaitFailed) {
      std::this_thread::sleep_for(FailedWaitPause);
      continue;
    }
    if (event != WaitData) continue;
    // Bytes that arrive while draining are taken in the same pass; the flag
    // is looked at so that a line that never falls silent cannot hold Close.
    while (running_) {
      const uint32_t n = Read(chunk_.get(), ChunkSize);
      if (n == 0) break;
      OnReceive(chunk_.get(), static_cast<int32_t>(n));
    }
  }
}
