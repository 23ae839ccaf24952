// The serial device as SerialPort sees it. One back end a platform
// (serial_device_win32.cpp, serial_device_posix.cpp); tests put their own in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct DeviceSettings {
  const char* path;  // "\\.\COM3"; the POSIX back end maps it to a tty
  uint32_t baud;
  uint8_t byteSize;
  uint8_t parity;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits;  // 0 one, 1 one and a half, 2 two
  uint8_t flags;     // bit 0 DSR/DTR, bit 1 CTS/RTS, bit 2 XON/XOFF
  uint8_t xonChar;
  uint8_t xoffChar;
};

// The modem-line steps, as EscapeCommFunction names them.
enum class LineOp { SetRts, SetDtr, ClearDtr, ClearRts };

// Results of WaitForData.
constexpr int WaitData = 1;    // received characters are there
constexpr int WaitEnded = 0;   // EndWait, or an empty event set
constexpr int WaitFailed = -1;  // the device itself failed (e.g. it went away)
constexpr int WaitGone = -2;    // the line is gone for good (the server closed the connection)

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens exclusively, raw 8-bit, with the given line settings, both
  // directions discarded. 1, or 0 with nothing left open.
  virtual int Open(const DeviceSettings& settings) = 0;
  virtual bool IsOpen() const = 0;
  // Closes what Open made; harmless when closed.
  virtual void Close() = 0;

  // Asks for the received-character event (SetCommMask EV_RXCHAR) and undoes
  // an earlier EndWait; 0 when the device refuses.
  virtual int ArmWait() = 0;
  // Blocks until characters arrive, EndWait is called, or the device fails.
  virtual int WaitForData() = 0;
  // Called from another thread: ends a WaitForData in progress, and every
  // later one until ArmWait.
  virtual void EndWait() = 0;

  // Bytes in the driver's input queue; also clears its error state.
  virtual uint32_t BytesWaiting() = 0;
  // Reads up to n bytes that are already there; the count read, 0 on failure.
  virtual uint32_t Read(uint8_t* buffer, uint32_t n) = 0;
  // Writes within the time-out of the baud rate (19200 / baud ms a byte);
  // the count written, 0 on failure.
  virtual uint32_t Write(const uint8_t* bytes, uint32_t n) = 0;

  // Its result is not relied upon (a pty has no modem lines).
  virtual int Escape(LineOp op) = 0;
  // Aborts and discards everything queued in both directions.
  virtual void Purge() = 0;

  // Why the last Open failed or the line went, in words ("connection
  // refused"); "" when the device has nothing better than a failed open.
  virtual std::string FailureText() const { return {}; }
};

// The back end for the path (network_device.h for a port URL, else the
// platform's), or what SetSerialDeviceFactory put in.
std::unique_ptr<SerialDevice> MakeSerialDevice();
std::unique_ptr<SerialDevice> MakePlatformSerialDevice();

// Tests: the devices made from now on (nullptr: the platform's again).
using SerialDeviceFactory = std::function<std::unique_ptr<SerialDevice>()>;
void SetSerialDeviceFactory(SerialDeviceFactory factory);
