/*
 * Reduces a port as written in a site to a prefixed text key, so that different spellings of one
 * destination compare equal. PortKey tries three readings in order: a port URL, whose host goes
 * through HostKey, then a file's identity, then the plain text. HostKey in turn tries IPv4, then
 * IPv6, then a name. A parser that returns false therefore reports no error to the user; it hands
 * the text on to the next reading. The leading words (tcp, file, path and ipv4, ipv6, name) keep
 * keys of different kinds from colliding.
 */
#include "tools/dimctl/site/port_key.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "link/port_url.h"
#include "tools/dimctl/platform/file_identity.h"

namespace dimctl {
namespace {

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, which a non-ASCII byte is where char is signed,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// inet_pton's dotted quad: four decimal parts 0-255 without leading zeros.
bool ParseDottedQuad(const std::string& text, uint8_t* out) {
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    // The test itself steps past the dot, so start below is the first digit of the part.
    if (part > 0 && (at >= text.size() || text[at++] != '.')) return false;
    const size_t start = at;
    unsigned value = 0;
    // At most three digits are taken; a fourth is left standing and fails the next dot test or the
    // end test.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    if (at == start || value > 255 || (text[start] == '0' && at - start > 1)) return false;
    out[part] = static_cast<uint8_t>(value);
  }
  return at == text.size();
}

std::string Ipv4Text(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

}  // namespace

bool ParseIpv4(const std::string& text, uint32_t& address) {
  std::vector<uint64_t> parts;
  size_t at = 0;
  for (;;) {
    // Refuses a fifth part, and also the dot that ends "1.2.3.4.", since the loop comes round
    // again after every dot.
    if (parts.size() == 4) return false;
    int base = 10;
    if (at < text.size() && text[at] == '0') {
      base = 8;  // its 0 is a digit too, so "0" alone is zero
      if (at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
      }
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] != '.'; ++at, ++digits) {
      const int d = DigitValue(text[at]);
      // The base decides what counts as a digit: "08" fails because 8 is no octal digit.
      if (d < 0 || d >= base) return false;
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      // Tested after every digit, so value cannot wrap however long the part is.
      if (value > 0xFFFFFFFFu) return false;
    }
    if (digits == 0) return false;  // an empty part, or "0x" alone
    parts.push_back(value);
    if (at == text.size()) break;
    ++at;  // the dot; a part must follow it
  }
  // Every part but the last is one byte; the last fills the rest.
  const size_t n = parts.size();
  for (size_t i = 0; i + 1 < n; ++i)
    if (parts[i] > 0xFF) return false;
  // The limit shrinks by a byte for each part before the last: 0xFFFFFF with two parts, 0xFF with
  // four.
  if (parts[n - 1] > (0xFFFFFFFFu >> (8 * (n - 1)))) return false;
  uint32_t a = static_cast<uint32_t>(parts[n - 1]);
  // For 127.1, a starts as 1 and 127 is shifted by 24, which gives 0x7F000001.
  for (size_t i = 0; i + 1 < n; ++i) a |= static_cast<uint32_t>(parts[i]) << (24 - 8 * i);
  address = a;
  return true;
}

bool ParseIpv6(const std::string& text, uint8_t (&address)[16]) {
  std::vector<uint16_t> head, tail;  // the groups before and after "::"
  bool gap = false;
  size_t at = 0;
  // A leading "::" is taken here because the loop expects a group before each colon. For "::"
  // alone the loop never runs and all eight groups are zero.
  if (text.rfind("::", 0) == 0) {
    gap = true;
    at = 2;
  }
  while (at < text.size()) {
    std::vector<uint16_t>& groups = gap ? tail : head;
    const size_t end = text.find(':', at);
    const std::string group = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos && group.find('.') != std::string::npos) {
      uint8_t v4[4];
      if (!ParseDottedQuad(group, v4)) return false;
      groups.push_back(static_cast<uint16_t>(v4[0] << 8 | v4[1]));
      groups.push_back(static_cast<uint16_t>(v4[2] << 8 | v4[3]));
      at = text.size();
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    unsigned value = 0;
    for (char c : group) {
      const int d = DigitValue(c);
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    groups.push_back(static_cast<uint16_t>(value));
    if (end == std::string::npos) {
      at = text.size();
    } else if (end + 1 < text.size() && text[end + 1] == ':') {
      if (gap) return false;  // a second "::"
      gap = true;
      at = end + 2;
    } else {
      at = end + 1;
      if (at == text.size()) return false;  // a lone colon at the end
    }
  }
  const size_t count = head.size() + tail.size();
  // A "::" must stand for at least one group. The test also keeps 8 - tail.size() below from
  // wrapping.
  if (gap ? count > 7 : count != 8) return false;
  // Zeros fill the gap: fe80::1 has one group on each side, so head grows to seven before the tail
  // is appended. Without a gap head already has eight.
  head.resize(8 - tail.size(), 0);
  head.insert(head.end(), tail.begin(), tail.end());
  for (int i = 0; i < 8; ++i) {
    address[2 * i] = static_cast<uint8_t>(head[i] >> 8);
    address[2 * i + 1] = static_cast<uint8_t>(head[i] & 0xFF);
  }
  return true;
}

std::string HostKey(const std::string& host) {
  uint32_t v4 = 0;
  if (ParseIpv4(host, v4)) return "ipv4 " + Ipv4Text(v4);
  const size_t zone = host.find('%');
  uint8_t v6[16];
  if (!ParseIpv6(host.substr(0, zone), v6)) return "name " + Lower(host);
  // ::ffff:a.b.c.d is the IPv4 address a.b.c.d, as a dual-stack socket reaches it.
  bool mapped = zone == std::string::npos && v6[10] == 0xFF && v6[11] == 0xFF;
  for (int i = 0; i < 10; ++i) mapped = mapped && v6[i] == 0;
  if (mapped) return "ipv4 " + Ipv4Text(static_cast<uint32_t>(v6[12]) << 24 | v6[13] << 16 | v6[14] << 8 | v6[15]);
  std::string key = "ipv6 ";
  char group[8];
  for (int i = 0; i < 8; ++i) {
    // Zero runs are written out in full, so ::1 and 0:0:0:0:0:0:0:1 both give 0:0:0:0:0:0:0:1.
    std::snprintf(group, sizeof group, i ? ":%x" : "%x", static_cast<unsigned>(v6[2 * i] << 8 | v6[2 * i + 1]));
    key += group;
  }
  // The zone stays in the key, because one link-local address can name different hosts on
  // different interfaces.
  return zone == std::string::npos ? key : key + "%" + Lower(host.substr(zone + 1));
}

std::string PortKey(const std::string& port) {
  PortUrl url;
  std::string error;
  if (LooksLikePortUrl(port) && ParsePortUrl(port, url, error)) return "tcp " + HostKey(url.host) + " " + std::to_string(url.port);
  if (std::string file; FileKey(port, file)) return "file " + file;
  std::string key = port;
  // Drops the four-character device prefix, so \\.\COM3 becomes COM3 and then "path com3".
  if (key.rfind("\\\\.\\", 0) == 0) key = key.substr(4);
  const std::string lower = Lower(key);
  if (lower.rfind("com", 0) == 0) return "path " + lower;
  // Other paths keep their case, since names that differ in case can be different files.
  return "path " + key;
}

}  // namespace dimctl
