#include "link/telnet_codec.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace telnet;

struct Received {
  Bytes data;
  Bytes reply;
};

Received Feed(Codec& codec, const Bytes& in) {
  Received r;
  codec.Receive(in.data(), in.size(), r.data, r.reply);
  return r;
}

// The same bytes cut at every place give the same data and replies.
Received FeedCut(const Bytes& in, size_t cut) {
  Codec codec;
  Received r;
  codec.Receive(in.data(), cut, r.data, r.reply);
  codec.Receive(in.data() + cut, in.size() - cut, r.data, r.reply);
  return r;
}

TEST(TelnetCodec, EscapeDoublesEveryIac) {
  const Bytes frame = {0x02, 0xFF, 0x41, 0xFF, 0xFF, 0x03};
  Bytes out;
  Escape(frame.data(), frame.size(), out);
  EXPECT_EQ(out, (Bytes{0x02, 0xFF, 0xFF, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}));
}

TEST(TelnetCodec, DataIsUndoubledWhereverTheStreamIsCut) {
  const Bytes in = {0x02, 0xFF, 0xFF, 0x41, Iac, Will, OptSga, 0xFF, 0xFF, 0xFF, 0xFF, Iac, Sb, OptComPort, 107,
                    0x30, Iac, Se, 0x03};
  const Bytes data = {0x02, 0xFF, 0x41, 0xFF, 0xFF, 0x03};
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    const Received r = FeedCut(in, cut);
    EXPECT_EQ(r.data, data) << "cut at " << cut;
  }
}

TEST(TelnetCodec, Ser2netsGreetingIsAnsweredOnceAndOurOwnQuestionsAreNot) {
  Codec codec;
  Bytes greeting;
  codec.Greeting(greeting);
  EXPECT_EQ(greeting, (Bytes{Iac, Will, OptComPort, Iac, Will, OptBinary, Iac, Do, OptBinary, Iac, Do, OptSga}));
  // As Debian's ser2net 4.3 greets on a telnet(rfc2217) accepter.
  const Bytes in = {Iac, Will, OptSga, Iac, Do, OptSga, Iac, Will, OptEcho, Iac, Dont, OptEcho,
                    Iac, Do, OptBinary, Iac, Will, OptBinary, Iac, Do, OptComPort};
  const Received r = Feed(codec, in);
  EXPECT_TRUE(r.data.empty());
  // DO SGA is a new question (we WILL); WILL ECHO is refused; the rest
  // acknowledge what we asked.
  EXPECT_EQ(r.reply, (Bytes{Iac, Will, OptSga, Iac, Dont, OptEcho}));
  EXPECT_TRUE(codec.ComPortAgreed());
  EXPECT_FALSE(codec.ComPortRefused());
  // Asked again, what is on stays on unanswered (RFC 1143), and so does what
  // was refused: the server has its answer.
  EXPECT_EQ(Feed(codec, in).reply, Bytes{});
}

TEST(TelnetCodec, UnknownOptionsAreRefusedAndSwitchingOffIsAcknowledged) {
  struct Case {
    Bytes in;
    Bytes reply;
  };
  const Case cases[] = {
      {{Iac, Do, 24}, {Iac, Wont, 24}},                       // terminal type: we won't
      {{Iac, Will, 31}, {Iac, Dont, 31}},                     // window size: don't
      {{Iac, Dont, 24}, {}},                                  // already off
      {{Iac, Wont, 31}, {}},
      {{Iac, Do, OptSga, Iac, Dont, OptSga}, {Iac, Will, OptSga, Iac, Wont, OptSga}},
      {{Iac, Will, OptSga, Iac, Wont, OptSga}, {Iac, Dont, OptSga}},  // DO SGA was our question
  };
  for (const Case& c : cases) {
    Codec codec;
    Bytes greeting;
    codec.Greeting(greeting);
    EXPECT_EQ(Feed(codec, c.in).reply, c.reply);
  }
}

Bytes Repeated(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A server that asks again for what was refused, or refuses and asks again,
// gets an answer for each change it makes once, never one per command.
TEST(TelnetCodec, ServersThatAskAgainAreAnsweredOnlyOnce) {
  struct Case {
    Bytes asked;  // sent 100 times after our greeting
    Bytes reply;  // all the answers to the 100
  };
  const Case cases[] = {
      {{Iac, Will, OptEcho}, {Iac, Dont, OptEcho}},
      // We never echo: DO ECHO is refused, never agreed to.
      {{Iac, Do, OptEcho}, {Iac, Wont, OptEcho}},
      {{Iac, Do, 24}, {Iac, Wont, 24}},
      // Our DO SGA refused, then offered: refused in turn.
      {{Iac, Wont, OptSga, Iac, Will, OptSga}, {Iac, Dont, OptSga}},
      // Our DO SGA agreed, then turned off (acknowledged) and offered again.
      {{Iac, Will, OptSga, Iac, Wont, OptSga}, {Iac, Dont, OptSga, Iac, Dont, OptSga}},
      {{Iac, Dont, OptBinary, Iac, Do, OptBinary}, {Iac, Wont, OptBinary}},
      // SGA on our side was not asked: agreed, off, then refused.
      {{Iac, Do, OptSga, Iac, Dont, OptSga}, {Iac, Will, OptSga, Iac, Wont, OptSga, Iac, Wont, OptSga}},
  };
  for (const Case& c : cases) {
    Codec codec;
    Bytes greeting;
    codec.Greeting(greeting);
    EXPECT_EQ(Feed(codec, Repeated(c.asked, 100)).reply, c.reply);
  }
}

TEST(TelnetCodec, ComPortRefusedBeforeAgreementAndLostAfter) {
  struct Case {
    Bytes in;
    Bytes reply;
    bool agreed, refused, lost;
  };
  const Case cases[] = {
      // A refusal of our own WILL is not answered.
      {{Iac, Dont, OptComPort}, {}, false, true, false},
      {{Iac, Do, OptComPort}, {}, true, false, false},
      // Turned off once agreed: acknowledged, and the line is gone.
      {{Iac, Do, OptComPort, Iac, Dont, OptComPort}, {Iac, Wont, OptComPort}, false, false, true},
      {{Iac, Do, OptComPort, Iac, Wont, OptComPort}, {}, true, false, true},
  };
  for (const Case& c : cases) {
    Codec codec;
    Bytes greeting;
    codec.Greeting(greeting);
    EXPECT_EQ(Feed(codec, c.in).reply, c.reply);
    EXPECT_EQ(codec.ComPortAgreed(), c.agreed);
    EXPECT_EQ(codec.ComPortRefused(), c.refused);
    EXPECT_EQ(codec.ComPortLost(), c.lost);
  }
}

TEST(TelnetCodec, ComPortAnswersAreTakenNoticesIgnored) {
  Codec codec;
  // SET-BAUDRATE 9600 answered as ser2net does, a doubled 0xFF inside a value,
  // and the notices, which change no answer.
  const Bytes in = {Iac, Sb, OptComPort, 101, 0x00, 0x00, 0x25, 0x80, Iac, Se,
                    Iac, Sb, OptComPort, 102, 8, Iac, Se,
                    Iac, Sb, OptComPort, 103, 1, Iac, Se,
                    Iac, Sb, OptComPort, 105, Iac, Iac, Iac, Se,
                    Iac, Sb, OptComPort, 106, 0x60, Iac, Se,
                    Iac, Sb, OptComPort, 107, 0x30, Iac, Se,
                    Iac, Sb, OptComPort, 112, 3, Iac, Se};
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    Codec c;
    Bytes data, reply;
    c.Receive(in.data(), cut, data, reply);
    c.Receive(in.data() + cut, in.size() - cut, data, reply);
    EXPECT_TRUE(data.empty()) << cut;
    EXPECT_EQ(c.Answer(SetBaudRate), 9600) << cut;
    EXPECT_EQ(c.Answer(SetDataSize), 8) << cut;
    EXPECT_EQ(c.Answer(SetParity), 1) << cut;
    EXPECT_EQ(c.Answer(SetStopSize), -1) << cut;
    EXPECT_EQ(c.Answer(SetControl), 0xFF) << cut;
    EXPECT_EQ(c.Answer(NotifyLineState), -1) << cut;
    EXPECT_EQ(c.Answer(NotifyModemState), -1) << cut;
    EXPECT_EQ(c.Answer(PurgeData), 3) << cut;
  }
  Feed(codec, in);
  codec.ForgetAnswers();
  EXPECT_EQ(codec.Answer(SetBaudRate), -1);
}

TEST(TelnetCodec, RequestsCarryEscapedValues) {
  Bytes out;
  const uint8_t baud[4] = {0x00, 0x00, 0x25, 0x80};
  AppendComRequest(SetBaudRate, baud, 4, out);
  EXPECT_EQ(out, (Bytes{Iac, Sb, OptComPort, 1, 0x00, 0x00, 0x25, 0x80, Iac, Se}));
  out.clear();
  const uint8_t ff = 0xFF;
  AppendComRequest(SetControl, &ff, 1, out);
  EXPECT_EQ(out, (Bytes{Iac, Sb, OptComPort, 5, Iac, Iac, Iac, Se}));
}

TEST(TelnetCodec, AHugeOrCutOffSubnegotiationIsDroppedAndDataGoesOn) {
  Codec codec;
  Bytes in = {Iac, Sb, OptComPort, 101};
  in.insert(in.end(), 100000, 0x41);
  in.insert(in.end(), {Iac, Se, 0x02, 0x03});
  Received r = Feed(codec, in);
  EXPECT_EQ(r.data, (Bytes{0x02, 0x03}));
  EXPECT_EQ(codec.Answer(SetBaudRate), -1) << "an overlong answer is no answer";
  // SB without SE, ended by a command: the command counts, the SB does not.
  r = Feed(codec, {Iac, Sb, OptComPort, 102, 8, Iac, Do, 24, 0x05});
  EXPECT_EQ(r.reply, (Bytes{Iac, Wont, 24}));
  EXPECT_EQ(r.data, (Bytes{0x05}));
  EXPECT_EQ(codec.Answer(SetDataSize), -1);
  EXPECT_TRUE(codec.Idle());
  // Other commands (NOP, GA, a stray SE) carry nothing.
  r = Feed(codec, {0x01, Iac, 241, Iac, 249, Iac, Se, 0x04});
  EXPECT_EQ(r.data, (Bytes{0x01, 0x04}));
  EXPECT_TRUE(r.reply.empty());
}

// The kept part of an overlong answer would read as a good one; it is none.
TEST(TelnetCodec, ASubnegotiationLongerThanTheBufferIsNoAnswer) {
  const Bytes start = {Iac, Sb, OptComPort, 102, 8};  // SET-DATASIZE answered 8
  const size_t pad = MaxSubnegotiation + 1 - 3;     // one byte more than is kept
  struct Case {
    Bytes tail;  // after start, before IAC SE
  };
  const Case cases[] = {
      {Bytes(pad, 0x41)},
      {Repeated({Iac, Iac}, static_cast<int>(pad))},  // the byte past the buffer a doubled IAC
      {Bytes(100000, 0x00)},
  };
  for (const Case& c : cases) {
    Codec codec;
    Bytes in = start;
    in.insert(in.end(), c.tail.begin(), c.tail.end());
    in.insert(in.end(), {Iac, Se, 0x02, Iac, Sb, OptComPort, 103, 1, Iac, Se});
    const Received r = Feed(codec, in);
    EXPECT_EQ(codec.Answer(SetDataSize), -1) << c.tail.size();
    EXPECT_EQ(r.data, Bytes{0x02});
    EXPECT_EQ(codec.Answer(SetParity), 1) << "the next answer is taken";
  }
}

}  // namespace
