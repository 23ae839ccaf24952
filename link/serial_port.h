// One serial device opened for overlapped I/O, with the PortReader thread
// that hands received bytes on in chunks of at most 80 to OnReceive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/serial_device.h"

// Read during Open only.
struct PortSettings {
  uint8_t byteSize;
  uint8_t flowControl;  // bit 0 DSR/DTR, bit 1 CTS/RTS, bit 2 XON/XOFF
  uint8_t parity;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits;     // 0 one, 1 one and a half, 2 two
  const char* devicePath;
  uint32_t baudRate;
};

constexpr int ChunkSize = 80;

// The interval of Close's looks at the reader (100 ms in the product; tests
// may stretch it to show a close that does not wait for it).
void SetCloseLookInterval(std::chrono::milliseconds interval);

class SerialPort {
 public:
  explicit SerialPort(std::unique_ptr<SerialDevice> device = MakeSerialDevice());
  virtual ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // 1 when the device is open, configured and read by a running PortReader;
  // else 0 with nothing left open. Main thread.
  int Open(const PortSettings& settings, uint8_t xonChar, uint8_t xoffChar);
  // Stops the reader, lowers DTR and RTS, purges and closes. Main thread.
  void Close();
  // Bytes the device reports as written, 0 on failure. ProtocolWorker.
  uint32_t Write(const uint8_t* bytes, uint32_t count);
  // At most maximum bytes, never more than are already there. PortReader.
  uint32_t Read(uint8_t* buffer, uint32_t maximum);
  // A chunk of 1-80 bytes on the PortReader thread; the buffer is reused
  // by the next Read.
  virtual void OnReceive(const uint8_t* bytes, int32_t count);
  // Once, on the PortReader thread, when the line is gone for good; the
  // reader then ends.
  virtual void OnLineGone(const std::string& reason);
  // Why the last Open failed, "" when the device does not say.
  std::string FailureText() const { return device_->FailureText(); }

  bool IsOpen() const { return device_->IsOpen(); }

  // How Close waits for the reader: the setting tool sleeps a look's
  // interval before each look at the reader's end mark, so closing an open
  // port takes at least 100 ms; a prompt close looks as soon as the reader
  // has marked itself ended (dimctl, whose run ends with its close). The
  // bounds are the same: ten looks, then the wait is ended again at each.
  void SetPromptClose(bool prompt) { promptClose_ = prompt; }

 private:
  void PortReader();

  std::unique_ptr<SerialDevice> device_;
  std::unique_ptr<uint8_t[]> chunk_;
  std::atomic<int32_t> running_{0};
  std::atomic<bool> readerEnded_{true};
  std::mutex endMutex_;  // a leaf, for the prompt close's wait on the end mark
  std::condition_variable ended_;
  std::atomic<bool> promptClose_{false};
  std::thread reader_;
};
