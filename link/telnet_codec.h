// Telnet (RFC 854) with the COM-PORT option (RFC 2217) as bytes in and out,
// for the rfc2217:// back end: no sockets, no clock, so every sequence can
// be tested and fuzzed as byte vectors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace telnet {

constexpr uint8_t Se = 240, Sb = 250, Will = 251, Wont = 252, Do = 253, Dont = 254, Iac = 255;
constexpr uint8_t OptBinary = 0, OptEcho = 1, OptSga = 3, OptComPort = 44;

// COM-PORT commands, client to server; the server answers with code + 100.
enum ComCommand : uint8_t {
  SetBaudRate = 1,
  SetDataSize = 2,
  SetParity = 3,
  SetStopSize = 4,
  SetControl = 5,
  NotifyLineState = 6,
  NotifyModemState = 7,
  PurgeData = 12,
};
constexpr uint8_t ServerOffset = 100;
constexpr int ComCommandCount = 13;

// The longest sub-negotiation kept; a longer one is skipped to its SE.
constexpr size_t MaxSubnegotiation = 32;

// Data to send: every 0xFF doubled, appended to out.
void Escape(const uint8_t* data, size_t n, std::vector<uint8_t>& out);

// One COM-PORT request: IAC SB COM-PORT command value... IAC SE, the value
// bytes escaped.
void AppendComRequest(uint8_t command, const uint8_t* value, size_t n, std::vector<uint8_t>& out);

// The client's side of one connection's Telnet stream.
class Codec {
 public:
  Codec() { answers_.fill(-1); }

  // Our opening offers: WILL COM-PORT, WILL BINARY, DO BINARY, DO SGA.
  void Greeting(std::vector<uint8_t>& out);

  // Bytes from the server, cut anywhere: the data bytes (undoubled) go to
  // data, what the negotiation answers to reply.
  void Receive(const uint8_t* in, size_t n, std::vector<uint8_t>& data, std::vector<uint8_t>& reply);

  // The server agreed to (DO) or refused (DONT) the COM-PORT option.
  bool ComPortAgreed() const { return us_[OptComPort].state == State::Yes; }
  bool ComPortRefused() const { return comPortRefused_; }
  // Agreed, then turned off by the server (DONT or WONT): the line is gone.
  bool ComPortLost() const { return comPortLost_; }
  // The value the server last answered to a COM-PORT command (a 1-byte
  // value, or the 4-byte baud rate), -1 when none came.
  int64_t Answer(uint8_t command) const { return command < ComCommandCount ? answers_[command] : -1; }
  void ForgetAnswers() { answers_.fill(-1); }
  // In the data state: no command or sub-negotiation is open.
  bool Idle() const { return state_ == Parse::Data; }

 private:
  enum class Parse : uint8_t { Data, Iac, Option, Sub, SubIac };
  enum class State : uint8_t { No, Yes, Asked };
  // One side of one option, as RFC 1143 keeps it, and what the server has
  // said of it: an option it refused or turned off is not agreed to again,
  // and a request we refused is refused once, so no server can make us loop.
  struct Option {
    State state = State::No;
    bool closed = false;  // the server refused it or turned it off
    bool told = false;    // our refusal is sent; asked again, it stands
  };

  void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply);
  void EndSubnegotiation();

  Parse state_ = Parse::Data;
  uint8_t verb_ = 0;  // WILL/WONT/DO/DONT waiting for its option
  std::array<uint8_t, MaxSubnegotiation> sub_{};
  size_t subLength_ = 0;
  bool subOverflow_ = false;
  std::array<Option, 256> us_{};    // options we perform (WILL)
  std::array<Option, 256> them_{};  // options the server performs (DO)
  bool comPortRefused_ = false;
  bool comPortLost_ = false;
  std::array<int64_t, ComCommandCount> answers_{};
};

}  // namespace telnet
