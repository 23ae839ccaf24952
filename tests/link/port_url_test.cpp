/*
 * Runs two tables of port texts through ParsePortUrl: one whose rows must parse into a kind, host
 * and port, and one whose rows must be refused with a fitting message. Parsed network rows are
 * also passed to PortUrlFileName to check the name built from them. Every row gets a new PortUrl
 * and error string, so no result carries over to the next.
 */
#include "link/port_url.h"

#include <gtest/gtest.h>

namespace {

struct GoodCase {
  const char* text;
  PortKind kind;
  const char* host;
  uint16_t port;
  // Null on the device rows, which skips the file name check for them.
  const char* fileName;
};

TEST(PortUrl, DevicesAndUrlsParse) {
  const GoodCase cases[] = {
      {"COM3", PortKind::Serial, "", 0, nullptr},
      {"\\\\.\\COM12", PortKind::Serial, "", 0, nullptr},
      {"/dev/ttyUSB0", PortKind::Serial, "", 0, nullptr},
      {"socket://site-a:2001", PortKind::Socket, "site-a", 2001, "site-a_2001"},
      {"RFC2217://Site-A.example:65535", PortKind::Rfc2217, "Site-A.example", 65535, "Site-A_example_65535"},
      {"rfc2217://192.168.0.7:1", PortKind::Rfc2217, "192.168.0.7", 1, "192_168_0_7_1"},
      {"rfc2217://[::1]:2001", PortKind::Rfc2217, "::1", 2001, "__1_2001"},
      {"socket://[fe80::1%eth0]:7", PortKind::Socket, "fe80::1%eth0", 7, "fe80__1_eth0_7"},
  };
  for (const GoodCase& c : cases) {
    PortUrl url;
    std::string error;
    // Stops the test at the first text that fails to parse, as the checks below would read a url
    // that was not filled in.
    ASSERT_TRUE(ParsePortUrl(c.text, url, error)) << c.text << ": " << error;
    EXPECT_EQ(url.kind, c.kind) << c.text;
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    if (c.fileName) {
      // Dots, colons and percent signs turn into underscores while case and hyphens stay: host
      // "fe80::1%eth0" with port 7 gives "fe80__1_eth0_7".
      EXPECT_EQ(PortUrlFileName(url), c.fileName) << c.text;
    }
  }
}

struct BadCase {
  const char* text;
  const char* says;  // a part of the message
};

TEST(PortUrl, BadUrlsAreRefusedWithTheirReason) {
  const BadCase cases[] = {
      {"", "no port"},
      {"telnet://h:23", "not a port URL we know"},
      {"rfc2217://", "no host"},
      {"rfc2217://:2001", "no host"},
      {"rfc2217://site-a", "no TCP port"},
      {"rfc2217://site-a:", "no TCP port"},
      {"rfc2217://site-a:0", "1-65535"},
      {"rfc2217://site-a:65536", "1-65535"},
      {"rfc2217://site-a:99999999999", "1-65535"},
      {"rfc2217://site-a:20x1", "1-65535"},
      {"rfc2217://site-a:2001/ttyS0", "nothing may follow"},
      {"rfc2217://site-a:2001?timeout=3", "nothing may follow"},
      {"rfc2217://::1:2001", "brackets"},
      {"rfc2217://[::1:2001", "no closing ]"},
      {"rfc2217://[]:2001", "not an IPv6 address"},
      {"rfc2217://[site-a]:2001", "not an IPv6 address"},
      {"rfc2217://[::1]2001", "no TCP port"},
      {"rfc2217://site a:2001", "not a host name"},
      {"rfc2217://site..a:2001", "not a host name"},
      {"rfc2217://-site:2001", "not a host name"},
      {"rfc2217://user@site:2001", "not a host name"},
  };
  for (const BadCase& c : cases) {
    PortUrl url;
    std::string error;
    EXPECT_FALSE(ParsePortUrl(c.text, url, error)) << c.text;
    // An empty message fails here too, so a refusal must always give its reason.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
