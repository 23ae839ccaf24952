// A port as the user names it: a serial device ("COM3", "/dev/ttyUSB0") or a
// serial device server's URL ("socket://HOST:PORT" raw TCP,
// "rfc2217://HOST:PORT" Telnet with the COM-PORT option).
#pragma once

#include <cstdint>
#include <string>

enum class PortKind { Serial, Socket, Rfc2217 };

struct PortUrl {
  PortKind kind = PortKind::Serial;
  std::string host;  // a name, an IPv4 address, or an IPv6 one without its brackets
  uint16_t port = 0;
};

// Anything with "://" is meant as a URL, and must be a good one.
bool LooksLikePortUrl(const std::string& text);

// What is wrong with a port as written; the host is the one it concerns.
enum class PortUrlFault {
  None, NoPort, UnknownScheme, Ipv6Unclosed, NotIpv6, Ipv6Unbracketed, NoHost, BadHost, NoTcpPort,
  TcpPortTrailing, TcpPortRange,
};
PortUrlFault FindPortUrlFault(const std::string& text, PortUrl& out, std::string& host);
// The fault in English on one line: "'rfc2217://a': no TCP port (...)".
std::string PortUrlFaultText(const std::string& text, PortUrlFault fault, const std::string& host);

// A serial device name comes back as PortKind::Serial; a URL is checked
// whole. false with a one-line reason when it is not one we can open.
bool ParsePortUrl(const std::string& text, PortUrl& out, std::string& error);

// "site-a_2001" for rfc2217://site-a:2001: a file name on every system.
std::string PortUrlFileName(const PortUrl& url);
