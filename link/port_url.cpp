/*
 * Checks a port as the user typed it and splits a URL into kind, host and TCP port. ParsePortUrl
 * runs FindPortUrlFault, which returns the first fault it meets, and on a fault has
 * PortUrlFaultText word it with the host found so far. Text without "://" passes as a serial
 * device name, and its existence is not checked here. Nothing is resolved or opened, and no state
 * is kept between calls.
 */
#include "link/port_url.h"

#include <cctype>

namespace {

struct Scheme {
  const char* prefix;
  PortKind kind;
};
constexpr Scheme Schemes[] = {{"socket://", PortKind::Socket}, {"rfc2217://", PortKind::Rfc2217}};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }

// Host names as RFC 1123 allows them (underscores too, as some sites use),
// which also covers dotted IPv4 addresses.
bool GoodName(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  size_t label = 0;
  for (char c : host) {
    if (!IsNameChar(c)) return false;
    if (c == '.') {
      // Two dots in a row or a label over 63 characters fail, while one dot at the very end
      // passes, as in "site.example.".
      if (label == 0) return false;
      label = 0;
    } else if (++label > 63) {
      return false;
    }
  }
  return true;
}

// The inside of [...]: hex digits, colons and dots (an embedded IPv4), with
// an optional %zone; the resolver has the last word.
bool GoodIpv6(const std::string& host) {
  const size_t zone = host.find('%');
  // Without a zone, find gives npos and substr takes the whole text; "fe80::1%eth0" splits into
  // "fe80::1" and "eth0".
  const std::string address = host.substr(0, zone);
  if (address.size() < 2 || address.find(':') == std::string::npos) return false;
  for (char c : address)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  if (zone != std::string::npos) {
    const std::string name = host.substr(zone + 1);
    if (name.empty()) return false;
    for (char c : name)
      if (!IsNameChar(c)) return false;
  }
  return true;
}

}  // namespace

bool LooksLikePortUrl(const std::string& text) { return text.find("://") != std::string::npos; }

PortUrlFault FindPortUrlFault(const std::string& text, PortUrl& out, std::string& host) {
  // Both outputs are reset first, so on a fault out stays a default Serial port, and host is
  // filled only if parsing got that far.
  out = PortUrl{};
  host.clear();
  if (!LooksLikePortUrl(text)) return text.empty() ? PortUrlFault::NoPort : PortUrlFault::None;
  const Scheme* scheme = nullptr;
  for (const Scheme& s : Schemes)
    if (StartsWithNoCase(text, s.prefix)) scheme = &s;
  if (!scheme) return PortUrlFault::UnknownScheme;
  const std::string rest = text.substr(std::char_traits<char>::length(scheme->prefix));
  size_t after;  // where ":PORT" begins
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) return PortUrlFault::Ipv6Unclosed;
    // For "[::1]:2001" close is 4, so host is the 3 characters "::1" and after is 5, the colon
    // before the port.
    host = rest.substr(1, close - 1);
    if (!GoodIpv6(host)) return PortUrlFault::NotIpv6;
    after = close + 1;
  } else {
    after = rest.rfind(':');
    if (after == std::string::npos) after = rest.size();
    host = rest.substr(0, after);
    // This has to precede GoodName, which would call the colon a bad host: "::1:2001" splits at
    // its last colon and leaves "::1".
    if (host.find(':') != std::string::npos) return PortUrlFault::Ipv6Unbracketed;
    if (host.empty()) return PortUrlFault::NoHost;
    if (!GoodName(host)) return PortUrlFault::BadHost;
  }
  if (after >= rest.size() || rest[after] != ':' || after + 1 == rest.size()) return PortUrlFault::NoTcpPort;
  const std::string digits = rest.substr(after + 1);
  unsigned long port = 0;
  for (char c : digits) {
    // Testing port before it is multiplied keeps it below 655360, so a long run of digits cannot
    // overflow.
    if (c < '0' || c > '9' || port > 65535) return PortUrlFault::TcpPortTrailing;
    port = port * 10 + static_cast<unsigned long>(c - '0');
  }
  // "0" and "70000" end up here, since the loop accepts their digits.
  if (port == 0 || port > 65535) return PortUrlFault::TcpPortRange;
  out.kind = scheme->kind;
  out.host = host;
  out.port = static_cast<uint16_t>(port);
  return PortUrlFault::None;
}

// The host appears only in the NotIpv6 and BadHost texts; the other faults ignore it.
std::string PortUrlFaultText(const std::string& text, PortUrlFault fault, const std::string& host) {
  const std::string url = "'" + text + "': ";
  const std::string usage = " (socket://HOST:PORT or rfc2217://HOST:PORT)";
  switch (fault) {
    case PortUrlFault::None: return "";
    case PortUrlFault::NoPort: return "no port given";
    case PortUrlFault::UnknownScheme: return url + "not a port URL we know" + usage;
    case PortUrlFault::Ipv6Unclosed: return url + "the IPv6 address has no closing ]";
    case PortUrlFault::NotIpv6: return url + "'" + host + "' is not an IPv6 address";
    case PortUrlFault::Ipv6Unbracketed: return url + "an IPv6 address goes in brackets, e.g. rfc2217://[::1]:2001";
    case PortUrlFault::NoHost: return url + "no host" + usage;
    case PortUrlFault::BadHost: return url + "'" + host + "' is not a host name or address";
    case PortUrlFault::NoTcpPort: return url + "no TCP port" + usage;
    case PortUrlFault::TcpPortTrailing: return url + "the TCP port must be a number 1-65535 and nothing may follow it";
    case PortUrlFault::TcpPortRange: return url + "the TCP port must be a number 1-65535";
  }
  return "";
}

// On success error is left as it was, so callers must go by the result.
bool ParsePortUrl(const std::string& text, PortUrl& out, std::string& error) {
  std::string host;
  const PortUrlFault fault = FindPortUrlFault(text, out, host);
  if (fault == PortUrlFault::None) return true;
  error = PortUrlFaultText(text, fault, host);
  return false;
}

std::string PortUrlFileName(const PortUrl& url) {
  std::string name;
  // Dots and the colons of IPv6 become underscores: "::1" with port 2001 gives "__1_2001".
  for (char c : url.host) name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  return name + "_" + std::to_string(url.port);
}
