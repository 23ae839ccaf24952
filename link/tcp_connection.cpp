/*
 * Helpers shared by the socket implementations: a host name test made before a lookup, and the
 * wording of time-outs.
 */
#include "link/tcp_connection.h"

#include <cctype>

bool IsInvalidHostName(const std::string& host) {
  std::string lower;
  for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!lower.empty() && lower.back() == '.') lower.pop_back();
  // The leading dot keeps a name such as "notinvalid" from matching.
  const std::string suffix = ".invalid";
  return lower == "invalid" ||
         (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// 5000 gives "5 s", 1500 gives "1500 ms".
std::string DurationText(int ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}
