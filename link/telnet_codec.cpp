#include "link/telnet_codec.h"

namespace telnet {
namespace {

// What we do ourselves, and what we let the server do. BINARY keeps every
// byte of the line as it is, SGA is character at a time; ECHO and all else
// are refused, as RFC 854 lets either side do.
constexpr bool WeWill(uint8_t option) { return option == OptBinary || option == OptSga || option == OptComPort; }
constexpr bool TheyMay(uint8_t option) { return option == OptBinary || option == OptSga || option == OptComPort; }

void Command(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) {
  out.push_back(Iac);
  out.push_back(verb);
  out.push_back(option);
}

}  // namespace

void Escape(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < n; ++i) {
    out.push_back(data[i]);
    if (data[i] == Iac) out.push_back(Iac);
  }
}

void AppendComRequest(uint8_t command, const uint8_t* value, size_t n, std::vector<uint8_t>& out) {
  out.push_back(Iac);
  out.push_back(Sb);
  out.push_back(OptComPort);
  out.push_back(command);
  Escape(value, n, out);
  out.push_back(Iac);
  out.push_back(Se);
}

void Codec::Greeting(std::vector<uint8_t>& out) {
  for (uint8_t option : {OptComPort, OptBinary}) {
    us_[option].state = State::Asked;
    Command(Will, option, out);
  }
  for (uint8_t option : {OptBinary, OptSga}) {
    them_[option].state = State::Asked;
    Command(Do, option, out);
  }
}

// RFC 1143's Q method: an answer to our own question is not answered, what
// is on already stays on unanswered, switching off is acknowledged. Beyond
// it, a server that asks again for what it refused, or for what we refused,
// has had its answer: every option side is answered at most three times.
void Codec::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply) {
  const bool asksUs = verb == Do || verb == Dont;
  Option& o = asksUs ? us_[option] : them_[option];
  const bool on = verb == Do || verb == Will;
  if (option == OptComPort && us_[OptComPort].state == State::Yes && !on) comPortLost_ = true;
  if (on) {
    if (o.state == State::Yes) return;
    if (o.state == State::Asked) {
      o.state = State::Yes;
      return;
    }
    if ((asksUs ? WeWill(option) : TheyMay(option)) && !o.closed) {
      Command(asksUs ? Will : Do, option, reply);
      o.state = State::Yes;
    } else if (!o.told) {
      Command(asksUs ? Wont : Dont, option, reply);
      o.told = true;
    }
  } else {
    if (verb == Dont && option == OptComPort && o.state == State::Asked) comPortRefused_ = true;
    if (o.state == State::No) return;
    if (o.state == State::Yes) Command(asksUs ? Wont : Dont, option, reply);
    o.state = State::No;
    o.closed = true;
  }
}

void Codec::EndSubnegotiation() {
  // COM-PORT answers: the option, code + 100, then the value.
  if (!subOverflow_ && subLength_ >= 3 && sub_[0] == OptComPort && sub_[1] >= ServerOffset &&
      sub_[1] < ServerOffset + ComCommandCount) {
    const uint8_t command = static_cast<uint8_t>(sub_[1] - ServerOffset);
    int64_t value = 0;
    if (command == SetBaudRate) {
      if (subLength_ == 6) value = (int64_t{sub_[2]} << 24) | (sub_[3] << 16) | (sub_[4] << 8) | sub_[5];
      else value = -1;
    } else {
      value = sub_[2];
    }
    // The line and modem state notices are taken and ignored.
    if (command != NotifyLineState && command != NotifyModemState) answers_[command] = value;
  }
  subLength_ = 0;
  subOverflow_ = false;
}

void Codec::Receive(const uint8_t* in, size_t n, std::vector<uint8_t>& data, std::vector<uint8_t>& reply) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = in[i];
    switch (state_) {
      case Parse::Data:
        if (b == Iac) state_ = Parse::Iac;
        else data.push_back(b);
        break;
      case Parse::Iac:
        if (b == Iac) {
          data.push_back(Iac);
          state_ = Parse::Data;
        } else if (b >= Will) {
          verb_ = b;
          state_ = Parse::Option;
        } else if (b == Sb) {
          subLength_ = 0;
          subOverflow_ = false;
          state_ = Parse::Sub;
        } else {
          // NOP, GA, a stray SE and the rest have nothing for us.
          state_ = Parse::Data;
        }
        break;
      case Parse::Option:
        Negotiate(verb_, b, reply);
        state_ = Parse::Data;
        break;
      case Parse::Sub:
        if (b == Iac) {
          state_ = Parse::SubIac;
        } else if (subLength_ < sub_.size()) {
          sub_[subLength_++] = b;
        } else {
          subOverflow_ = true;
        }
        break;
      case Parse::SubIac:
        if (b == Iac) {
          if (subLength_ < sub_.size()) sub_[subLength_++] = Iac;
          else subOverflow_ = true;
          state_ = Parse::Sub;
        } else if (b == Se) {
          EndSubnegotiation();
          state_ = Parse::Data;
        } else {
          // A command inside SB: the sub-negotiation was cut off; drop it
          // and take the command.
          subLength_ = 0;
          subOverflow_ = false;
          state_ = Parse::Iac;
          --i;
        }
        break;
    }
  }
}

}  // namespace telnet
