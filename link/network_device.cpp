#include "link/network_device.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>  // std::chrono without <chrono>, which the CP932 build cannot compile
#include <vector>

#include "link/port_url.h"
#include "link/tcp_connection.h"
#include "link/telnet_codec.h"
#include "protocol/frame.h"
#include "protocol/wire_trace.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> connectTimeoutMs{DefaultConnectTimeoutMs};

// A server that refuses a client says why in plain text and closes
// ("Port already in use"); that text is the reason given.
constexpr size_t ServerTextSize = 80;
// A raw server gives its refusal at once; the device never speaks unasked.
constexpr int RawRefusalWaitMs = 200;
// Sends never wait on the 9600-baud line itself, only on the network.
constexpr int SendTimeoutMs = 5000;
// What one pump takes from the socket before the wait looks again at its
// end, so that a server that never pauses cannot hold it.
constexpr size_t PumpLimit = 16384;
// How often a flood that goes on is counted in the trace.
constexpr auto DropTraceInterval = std::chrono::seconds(1);
constexpr const char* DroppedReason = "the network receive queue was full";
constexpr const char* ComPortOffText = "the server turned the COM-PORT option off";

class NetworkDevice : public SerialDevice {
 public:
  ~NetworkDevice() override { Close(); }

  int Open(const DeviceSettings& settings) override {
    Close();
    failure_.clear();
    PortUrl url;
    std::string error;
    if (!ParsePortUrl(settings.path ? settings.path : "", url, error) || url.kind == PortKind::Serial)
      return Refuse(error.empty() ? "not a port URL" : error);
    rfc2217_ = url.kind == PortKind::Rfc2217;
    codec_ = telnet::Codec();
    gone_ = false;
    serverText_.clear();
    checkLeft_ = 0;
    const int timeoutMs = ConnectTimeoutMs();
    const std::string why = connection_.Connect(url.host, url.port, timeoutMs);
    if (!why.empty()) return Refuse(why);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (rfc2217_ ? !Negotiate(settings, deadline, timeoutMs) : !AwaitRawRefusal()) {
      Close();
      return 0;
    }
    // As the local open purges both directions.
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    return 1;
  }

  bool IsOpen() const override { return connection_.IsOpen(); }

  void Close() override {
    TraceDroppedBytes();
    connection_.Close();
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
  }

  int ArmWait() override {
    if (!IsOpen()) return 0;
    connection_.ClearWake();
    return 1;
  }

  int WaitForData() override {
    if (!IsOpen() || gone_) return WaitGone;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!received_.empty()) return WaitData;
      }
      const SocketWait w = connection_.Wait(-1);
      if (w == SocketWait::Woken) return WaitEnded;
      if (w == SocketWait::Failed) return LineGone(Broken());
      if (w != SocketWait::Readable) continue;
      const int r = Pump();
      if (r == ReceiveClosed) return LineGone(ClosedText());
      if (r == ReceiveFailed) return LineGone(Broken());
      if (codec_.ComPortLost()) return LineGone(ComPortOffText);
    }
  }

  void EndWait() override { connection_.Wake(); }

  uint32_t BytesWaiting() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(received_.size());
  }

  uint32_t Read(uint8_t* buffer, uint32_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t k = 0;
    for (; k < n && !received_.empty(); ++k) {
      buffer[k] = received_.front();
      received_.pop_front();
    }
    return k;
  }

  uint32_t Write(const uint8_t* bytes, uint32_t n) override {
    if (!IsOpen() || gone_) return 0;
    if (!rfc2217_) return Send(bytes, n) ? n : 0;
    std::vector<uint8_t> out;
    telnet::Escape(bytes, n, out);
    return Send(out.data(), out.size()) ? n : 0;
  }

  // RFC 2217's SET-CONTROL codes for the modem lines, as the local open
  // raises and the close lowers them; its answer is not waited for (a pty
  // behind the server has no modem lines). A raw port's server keeps its own.
  int Escape(LineOp op) override {
    if (!IsOpen() || gone_) return 0;
    if (!rfc2217_) return 1;
    static constexpr uint8_t Codes[] = {11, 8, 9, 12};  // SetRts, SetDtr, ClearDtr, ClearRts
    std::vector<uint8_t> out;
    telnet::AppendComRequest(telnet::SetControl, &Codes[static_cast<int>(op)], 1, out);
    return Send(out.data(), out.size()) ? 1 : 0;
  }

  void Purge() override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
  }

  std::string FailureText() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  int Refuse(const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = why;
    return 0;
  }

  bool Failed(const std::string& why) {
    Refuse(why);
    return false;
  }

  int LineGone(const std::string& why) {
    gone_ = true;
    Refuse(why.empty() ? "the connection failed" : why);
    return WaitGone;
  }

  bool Send(const uint8_t* bytes, size_t n) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    return connection_.Send(bytes, n, SendTimeoutMs);
  }

  // Takes what the socket holds, at most PumpLimit bytes: data to the queue,
  // negotiation answered. A count, ReceiveNone when there was nothing,
  // ReceiveClosed or ReceiveFailed.
  int Pump() {
    uint8_t buffer[4096];
    size_t total = 0;
    size_t dropped = 0;
    int result = ReceiveNone;
    while (total < PumpLimit) {
      const int r = connection_.Receive(buffer, sizeof buffer);
      if (r <= 0) {
        result = r;
        break;
      }
      total += static_cast<size_t>(r);
      std::vector<uint8_t> data, reply;
      if (rfc2217_) {
        codec_.Receive(buffer, static_cast<size_t>(r), data, reply);
      } else {
        data.assign(buffer, buffer + r);
      }
      KeepServerText(data.data(), data.size());
      if (!reply.empty() && !Send(reply.data(), reply.size())) return ReceiveFailed;
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t kept = std::min(data.size(), NetworkReceiveLimit - received_.size());
      received_.insert(received_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kept));
      dropped += data.size() - kept;
    }
    CountDropped(dropped);
    if (result == ReceiveNone && total > 0) return static_cast<int>(total);
    return result;
  }

  // One trace line when a flood begins, one a second while it lasts, and
  // one when it ends (a pump that kept all) or at the close.
  void CountDropped(size_t n) {
    if (n == 0 && untraced_ == 0) return;
    untraced_ += n;
    const Clock::time_point now = Clock::now();
    if (n == 0 || now - lastDropTrace_ >= DropTraceInterval) {
      lastDropTrace_ = now;
      TraceDroppedBytes();
    }
  }

  void TraceDroppedBytes() {
    const uint64_t n = untraced_.exchange(0);
    if (n > 0) TraceBytesDropped(n, DroppedReason);
  }

  void KeepServerText(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const char c = static_cast<char>(bytes[i]);
      // The two block-check characters after a frame's ETX are printable
      // but no words.
      if (checkLeft_ > 0) {
        --checkLeft_;
        serverText_.clear();
      } else if (bytes[i] == ETX) {
        checkLeft_ = 2;
        serverText_.clear();
      } else if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
        if (serverText_.size() < ServerTextSize) serverText_ += c;
      } else if (c == '\r' || c == '\n') {
        if (!serverText_.empty() && serverText_.back() != ' ' && serverText_.size() < ServerTextSize) serverText_ += ' ';
      } else if (!serverText_.empty()) {
        // Binary bytes between texts: only the last text counts.
        serverText_.clear();
      }
    }
  }

  // A failed send or receive after the server's own words: those words.
  std::string Broken() const {
    const std::string said = ClosedText();
    return said.find(':') != std::string::npos ? said : connection_.Error();
  }

  std::string ClosedText() const {
    std::string text = serverText_;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Only words: frame bytes that happen to be printable are not a reason.
    size_t letters = 0;
    for (char c : text) letters += (c >= 'a' && c <= 'z') ? 1 : 0;
    if (letters < 4) return "the server closed the connection";
    return "the server closed the connection: " + text;
  }

  // socket://: a refusing server's text and close come at once.
  bool AwaitRawRefusal() {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(RawRefusalWaitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return true;
      const SocketWait w = connection_.Wait(static_cast<int>(left));
      if (w == SocketWait::TimedOut) return true;
      if (w != SocketWait::Readable) return Failed(Broken());
      const int r = Pump();
      if (r == ReceiveClosed) return Failed(ClosedText());
      if (r == ReceiveFailed) return Failed(Broken());
    }
  }

  // rfc2217://: the options, then the line settings, each answered with
  // code + 100 and the value the server has set, which must be ours.
  bool Negotiate(const DeviceSettings& s, Clock::time_point deadline, int timeoutMs) {
    std::vector<uint8_t> out;
    codec_.Greeting(out);
    if (!Send(out.data(), out.size())) return Failed("cannot send to the server");
    if (!AwaitCodec([&] { return codec_.ComPortAgreed() || codec_.ComPortRefused(); }, deadline, timeoutMs,
                    "the COM-PORT option"))
      return false;
    if (codec_.ComPortRefused())
      return Failed("the server does not take the COM-PORT option (RFC 2217); use socket:// for a raw port");

    struct Setting {
      uint8_t command;
      int64_t value;
      const char* what;
    };
    // RFC 2217's codes: parity 1 none, 2 odd, 3 even, 4 mark, 5 space;
    // stop size 1 one, 2 two, 3 one and a half; control 1 none, 2 XON/XOFF, 3 hardware.
    static constexpr uint8_t StopCodes[3] = {1, 3, 2};
    const uint8_t control = (s.flags & 0x02) ? 3 : (s.flags & 0x04) ? 2 : 1;
    const Setting settings[] = {
        {telnet::SetBaudRate, s.baud, "baud rate"},
        {telnet::SetDataSize, s.byteSize, "data bits"},
        {telnet::SetParity, s.parity + 1, "parity"},
        {telnet::SetStopSize, StopCodes[s.stopBits < 3 ? s.stopBits : 0], "stop bits"},
        {telnet::SetControl, control, "flow control"},
    };
    codec_.ForgetAnswers();
    out.clear();
    for (const Setting& setting : settings) {
      if (setting.command == telnet::SetBaudRate) {
        const uint8_t b[4] = {static_cast<uint8_t>(s.baud >> 24), static_cast<uint8_t>(s.baud >> 16),
                              static_cast<uint8_t>(s.baud >> 8), static_cast<uint8_t>(s.baud)};
        telnet::AppendComRequest(setting.command, b, 4, out);
      } else {
        const uint8_t b = static_cast<uint8_t>(setting.value);
        telnet::AppendComRequest(setting.command, &b, 1, out);
      }
    }
    const uint8_t both = 3;
    telnet::AppendComRequest(telnet::PurgeData, &both, 1, out);
    if (!Send(out.data(), out.size())) return Failed("cannot send to the server");
    auto allAnswered = [&] {
      for (const Setting& setting : settings)
        if (codec_.Answer(setting.command) < 0) return false;
      return codec_.Answer(telnet::PurgeData) >= 0;
    };
    if (!AwaitCodec(allAnswered, deadline, timeoutMs, "the line settings")) return false;
    for (const Setting& setting : settings) {
      const int64_t got = codec_.Answer(setting.command);
      if (got != setting.value)
        return Failed("the server refused the line settings: " + std::string(setting.what) + " " +
                      std::to_string(setting.value) + " asked, " + std::to_string(got) + " set");
    }
    return true;
  }

  template <class Done>
  bool AwaitCodec(Done done, Clock::time_point deadline, int timeoutMs, const char* what) {
    for (;;) {
      if (codec_.ComPortLost()) return Failed(ComPortOffText);
      if (done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      const SocketWait w = left > 0 ? connection_.Wait(static_cast<int>(left)) : SocketWait::TimedOut;
      if (w == SocketWait::TimedOut)
        return Failed("no answer from the server to " + std::string(what) + " within " + DurationText(timeoutMs));
      if (w != SocketWait::Readable) return Failed(Broken());
      const int r = Pump();
      if (r == ReceiveClosed) return Failed(ClosedText());
      if (r == ReceiveFailed) return Failed(Broken());
    }
  }

  TcpConnection connection_;
  telnet::Codec codec_;  // the reader's, once open
  bool rfc2217_ = false;
  std::atomic<bool> gone_{false};
  std::string serverText_;  // the reader's, once open
  int checkLeft_ = 0;       // block-check characters still to come, likewise
  mutable std::mutex mutex_;
  std::deque<uint8_t> received_;  // at most NetworkReceiveLimit
  std::atomic<uint64_t> untraced_{0};  // dropped, not yet in the trace
  Clock::time_point lastDropTrace_{};  // the reader's
  std::string failure_;
  std::mutex sendMutex_;
};

// The back end is chosen at each open, by the path.
class PortDevice : public SerialDevice {
 public:
  int Open(const DeviceSettings& settings) override {
    if (device_) device_->Close();
    const bool url = settings.path != nullptr && LooksLikePortUrl(settings.path);
    if (!device_ || url != network_) {
      device_ = url ? MakeNetworkDevice() : MakePlatformSerialDevice();
      network_ = url;
    }
    return device_->Open(settings);
  }
  bool IsOpen() const override { return device_ && device_->IsOpen(); }
  void Close() override {
    if (device_) device_->Close();
  }
  int ArmWait() override { return device_ ? device_->ArmWait() : 0; }
  int WaitForData() override { return device_ ? device_->WaitForData() : WaitFailed; }
  void EndWait() override {
    if (device_) device_->EndWait();
  }
  uint32_t BytesWaiting() override { return device_ ? device_->BytesWaiting() : 0; }
  uint32_t Read(uint8_t* buffer, uint32_t n) override { return device_ ? device_->Read(buffer, n) : 0; }
  uint32_t Write(const uint8_t* bytes, uint32_t n) override { return device_ ? device_->Write(bytes, n) : 0; }
  int Escape(LineOp op) override { return device_ ? device_->Escape(op) : 0; }
  void Purge() override {
    if (device_) device_->Purge();
  }
  std::string FailureText() const override { return device_ ? device_->FailureText() : std::string(); }

 private:
  std::unique_ptr<SerialDevice> device_;
  bool network_ = false;
};

}  // namespace

void SetConnectTimeout(int ms) { connectTimeoutMs = ms > 0 ? ms : DefaultConnectTimeoutMs; }
int ConnectTimeoutMs() { return connectTimeoutMs; }

std::unique_ptr<SerialDevice> MakeNetworkDevice() { return std::make_unique<NetworkDevice>(); }
std::unique_ptr<SerialDevice> MakePortDevice() { return std::make_unique<PortDevice>(); }
