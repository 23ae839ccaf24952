// The rfc2217:// receive side: any bytes from a server through the Telnet
// codec (IAC sequences cut anywhere, SB without SE, huge SB). The first byte
// sets where the stream is cut; the rest is the stream.
//
// Invariants: the same stream cut anywhere gives the same data, replies and
// answers; no more data or reply bytes come out than went in; replies are
// whole three-byte negotiation commands, at most three for each side of an
// option however often the server asks; and the undoubled data of the
// stream's own bytes, escaped as we send them, is exactly those bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/telnet_codec.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Out {
  std::vector<uint8_t> data;
  std::vector<uint8_t> reply;
};

Out Feed(const uint8_t* in, size_t n, size_t chunk, telnet::Codec& codec) {
  Out out;
  for (size_t at = 0; at < n; at += chunk) {
    const size_t k = n - at < chunk ? n - at : chunk;
    codec.Receive(in + at, k, out.data, out.reply);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + input[0] % 17;
  const uint8_t* stream = input + 1;
  const size_t n = size - 1;

  telnet::Codec whole, cut;
  const Out a = Feed(stream, n, n == 0 ? 1 : n, whole);
  const Out b = Feed(stream, n, chunk, cut);
  FUZZ_CHECK(a.data == b.data);
  FUZZ_CHECK(a.reply == b.reply);
  for (uint8_t c = 0; c < telnet::ComCommandCount; ++c) FUZZ_CHECK(whole.Answer(c) == cut.Answer(c));
  FUZZ_CHECK(whole.ComPortAgreed() == cut.ComPortAgreed() && whole.ComPortRefused() == cut.ComPortRefused());
  FUZZ_CHECK(whole.ComPortLost() == cut.ComPortLost());
  FUZZ_CHECK(a.data.size() <= n);
  FUZZ_CHECK(a.reply.size() <= n);
  FUZZ_CHECK(a.reply.size() % 3 == 0);
  uint8_t answers[2][256] = {};  // WILL/WONT (our side), DO/DONT (theirs)
  for (size_t i = 0; i < a.reply.size(); i += 3) {
    FUZZ_CHECK(a.reply[i] == telnet::Iac);
    FUZZ_CHECK(a.reply[i + 1] >= telnet::Will);
    const int side = a.reply[i + 1] >= telnet::Do ? 1 : 0;
    FUZZ_CHECK(++answers[side][a.reply[i + 2]] <= 3);
  }

  // The bytes themselves as line data: what we send comes back undoubled.
  std::vector<uint8_t> escaped;
  telnet::Escape(stream, n, escaped);
  telnet::Codec echo;
  const Out c = Feed(escaped.data(), escaped.size(), chunk, echo);
  FUZZ_CHECK(c.data == std::vector<uint8_t>(stream, stream + n));
  FUZZ_CHECK(c.reply.empty());
  FUZZ_CHECK(echo.Idle());
  return 0;
}
