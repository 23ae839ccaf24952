// The tool's one connection to the control device: a SerialPort at 9600 8N1
// whose received chunks go through RxRing to the frame assembler under
// LinkLock, and whose frames leave through the transmit gate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/serial_port.h"
#include "protocol/seams.h"

constexpr uint32_t RxRingSize = 65536;
constexpr int TransmitAttempts = 10;

class ControllerLink : public SerialPort, public LinkPort {
 public:
  explicit ControllerLink(std::unique_ptr<SerialDevice> device = MakeSerialDevice());
  ~ControllerLink() override;

  // Opens "\\.\COM<g_appConfig.comPort>"; 1 when open with its reader running.
  // Main thread.
  int Connect();
  // The same on a device path of the caller's ("\\.\COM12", "/dev/ttyUSB0").
  int Connect(const char* devicePath);
  void Disconnect();
  void OnReceive(const uint8_t* bytes, int32_t count) override;
  // A closed connection fails the request in flight at once, as the
  // watchdog's time-out would after 20 s.
  void OnLineGone(const std::string& reason) override;
  // Why the line went since the last Connect, "" while it is there.
  std::string LineGoneReason();
  // 1 and the oldest unread byte, or 0 when the ring is empty.
  int TakeByte(uint8_t& out);
  void Transmit(const uint8_t* bytes, uint32_t count) override;
  void Lock() override { LinkLock.lock(); }
  void Unlock() override { LinkLock.unlock(); }

  // The ring's positions, for looking at only.
  uint16_t RxWriteIndex() const { return rxWrite_; }
  uint16_t RxReadIndex() const { return rxRead_; }

 private:
  std::recursive_mutex LinkLock;
  std::mutex goneMutex_;
  std::string lineGone_;
  std::unique_ptr<uint8_t[]> RxRing;
  // Changed under LinkLock; Transmit reads them without it.
  std::atomic<uint16_t> rxWrite_{0};
  std::atomic<uint16_t> rxRead_{0};
};

// The worker's link while it has one, else null.
extern ControllerLink* g_controllerLink;

// The tool's LinkMaker: a ControllerLink on the device of the serial device
// factory, which is g_controllerLink until it is destroyed; null when it
// cannot be made.
std::unique_ptr<LinkPort> MakeControllerLink();
