// Which line a site's port reaches, as a text that every spelling of that
// port gives: two rows with one key would fight over one line.
#pragma once

#include <cstdint>
#include <string>

namespace dimctl {

// A serial device by the file it opens (a path through ".." or a symbolic
// link is the file itself; COM3 and \\.\com3 are one port); a URL by its
// host and TCP port, whatever the kind (a server port serves one line,
// whichever protocol the client speaks). A path that does not exist yet is
// its text.
std::string PortKey(const std::string& port);

// A numeric host by its address, as the resolver reads it: 127.0.0.1,
// 127.000.000.001, 127.1, 0x7f000001 and ::ffff:127.0.0.1 are one; a name
// is its text without case.
std::string HostKey(const std::string& host);

// The dotted forms inet_aton takes: one to four parts, each decimal, octal
// (a leading 0) or hex (0x), the last filling the bytes left.
bool ParseIpv4(const std::string& text, uint32_t& address);
// inet_pton's IPv6 form: eight groups of up to four hex digits, one "::" for
// a run of zero groups, the last two groups as a dotted IPv4 address.
bool ParseIpv6(const std::string& text, uint8_t (&address)[16]);

}  // namespace dimctl
