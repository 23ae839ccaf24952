/*
 * Looks up one value in INI text by a single pass over its lines. ReadIniValue loads the whole
 * file and leaves the search to FindIniValue, which works on views into that text and copies only
 * the value it returns. Nothing is kept between calls, so each lookup opens and reads the file
 * again.
 */
#include "app/ini_reader.h"

#include <cstdio>
#include <memory>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII only: bytes of double-byte characters must stay as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Unquote(std::string_view v) {
  // The size test keeps a lone quotation mark from being taken as both ends of a pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view fallback) {
  // A UTF-8 byte order mark would otherwise hide the '[' of a section header on the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inSection = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a newline; then all the text is removed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        // A section may appear more than once: the search goes on in each part, and the first
        // matching key wins.
        inSection = SameName(line.substr(1, close - 1), section);
        continue;
      }
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    std::string_view name = Trim(line.substr(0, eq));
    if (!SameName(name, key)) continue;
    // A key without '=' counts as present but empty, so the fallback is not used.
    if (eq == std::string_view::npos) return std::string();
    return std::string(Unquote(Trim(line.substr(eq + 1))));
  }
  return std::string(fallback);
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view fallback) {
  // stdio rather than streams: the shipped programs carry no iostreams.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) return std::string(fallback);
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) text.append(chunk, n);
  // After a read error the text may be incomplete, so none of it is searched.
  if (std::ferror(in.get())) return std::string(fallback);
  return FindIniValue(text, section, key, fallback);
}
