/*
 * Moves bytes between the serial port and the frame code. OnReceive copies a chunk into RxRing
 * and, still under LinkLock, drains it through TakeByte into OnFrameByte; Transmit writes a frame
 * only while that ring is empty. Connect closes the port before it resets the ring and the
 * line-gone reason, then opens it again.
 */
#include "link/controller_link.h"

#include <exception>
#include <thread>

#include "link/device_path.h"
#include "protocol/frame.h"
#include "protocol/wire_trace.h"
#include "settings/app_config.h"

namespace {

constexpr auto AttemptPause = std::chrono::milliseconds(10);
constexpr uint8_t XonChar = 0x11;
constexpr uint8_t XoffChar = 0x13;

}  // namespace

ControllerLink* g_controllerLink = nullptr;

std::unique_ptr<LinkPort> MakeControllerLink() {
  try {
    auto link = std::make_unique<ControllerLink>();
    g_controllerLink = link.get();
    return link;
  } catch (const std::exception&) {
    return nullptr;
  }
}

ControllerLink::ControllerLink(std::unique_ptr<SerialDevice> device)
    : SerialPort(std::move(device)), RxRing(new uint8_t[RxRingSize]) {}

ControllerLink::~ControllerLink() {
  // Here, while OnReceive is still this class's: the reader stops first.
  Disconnect();
  // A link made later may have taken the pointer over; that one must stay.
  if (g_controllerLink == this) g_controllerLink = nullptr;
}

int ControllerLink::Connect() {
  // The prefix takes 7 characters and a 32-bit number at most 10, so 24 bytes leave room for the
  // terminator.
  char path[24];
  if (!FormatComPath(g_appConfig.comPort, path, sizeof path)) {
    Disconnect();
    return 0;
  }
  return Connect(path);
}

int ControllerLink::Connect(const char* devicePath) {
  Disconnect();
  {
    std::lock_guard<std::recursive_mutex> lock(LinkLock);
    rxWrite_ = 0;
    rxRead_ = 0;
  }
  {
    std::lock_guard<std::mutex> lock(goneMutex_);
    lineGone_.clear();
  }
  const PortSettings settings{8, 0, 0, 0, devicePath, 9600};
  return Open(settings, XonChar, XoffChar);
}

void ControllerLink::Disconnect() { Close(); }

void ControllerLink::OnReceive(const uint8_t* bytes, int32_t count) {
  // TakeByte locks LinkLock again below, which works only because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> lock(LinkLock);
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t write = rxWrite_;
    // The ring has 65,536 slots, so the 16-bit index wraps by itself: after 65535 comes 0.
    const uint16_t next = static_cast<uint16_t>(write + 1);
    if (next == rxRead_) break;  // 65,535 unread: the rest of the chunk is dropped
    RxRing[write] = bytes[i];
    rxWrite_ = next;
  }
  uint8_t b;
  while (TakeByte(b)) OnFrameByte(b);
}

void ControllerLink::OnLineGone(const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(goneMutex_);
    // An empty reason is replaced, since "" from LineGoneReason means the line is there.
    lineGone_ = reason.empty() ? std::string("the line went away") : reason;
  }
  // goneMutex_ is released by now, so the notifier can ask for LineGoneReason without a deadlock.
  if (g_notifier) g_notifier->ShowCommError();
}

std::string ControllerLink::LineGoneReason() {
  std::lock_guard<std::mutex> lock(goneMutex_);
  return lineGone_;
}

int ControllerLink::TakeByte(uint8_t& out) {
  if (rxWrite_ == rxRead_) return 0;
  std::lock_guard<std::recursive_mutex> lock(LinkLock);
  const uint16_t read = rxRead_;
  // Checked again under the lock: another caller may have taken the last byte since the first
  // look.
  if (rxWrite_ == read) return 0;
  out = RxRing[read];
  rxRead_ = static_cast<uint16_t>(read + 1);
  return 1;
}

void ControllerLink::Transmit(const uint8_t* bytes, uint32_t count) {
  for (int attempt = 0; attempt < TransmitAttempts; ++attempt) {
    // Received bytes being handed on hold the frame back.
    if (rxWrite_ != rxRead_) {
      TraceNotSent(bytes, count, "received bytes were being handed on");
      return;
    }
    // Traced before it leaves: its answer may be traced at once.
    if (attempt == 0) TraceSent(bytes, count);
    // A partly written frame counts as sent; the rest is not sent again.
    if (Write(bytes, count) > 0) return;
    // Ten failed writes hold the caller for at least 100 ms, as the last one is followed by a
    // pause too.
    std::this_thread::sleep_for(AttemptPause);
  }
  TraceNotSent(bytes, count, "ten writes failed");
}
