#include "tools/dimctl/site/site_name.h"

#include <cstdio>

#include "tools/dimctl/site/texts.h"

namespace dimctl {
namespace {

using texts::Fill;

constexpr const char* BackupExtension = ".SDT";
// Bytes of UTF-8 on Linux and macOS, UTF-16 units on NTFS. A character takes
// at least as many bytes of UTF-8 as UTF-16 units, so the bytes are the
// stricter count on every system.
constexpr size_t NameLimit = 255;

// The code point at text[at] and its length in bytes; a byte that starts no
// UTF-8 sequence stands for itself.
char32_t Decode(const std::string& text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (length == 1 || at + length > text.size()) {
    length = 1;
    return c;
  }
  char32_t cp = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(at + k) & 0x3F);
  return cp;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Characters that show nothing, or look like a plain space, or turn the
// text's direction (a name holding U+202E reads backwards): two names that
// look alike would name two files.
bool Invisible(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range Ranges[] = {
      {0x7F, 0x9F},      // DEL and the C1 controls
      {0xA0, 0xA0},      // no-break space
      {0xAD, 0xAD},      // soft hyphen
      {0x34F, 0x34F},    // combining grapheme joiner
      {0x61C, 0x61C},    // Arabic letter mark
      {0x115F, 0x1160},  // Hangul fillers
      {0x17B4, 0x17B5},  // Khmer inherent vowels
      {0x180B, 0x180F},  // Mongolian variation selectors and vowel separator
      {0x2000, 0x200F},  // spaces of other widths, zero-width characters, LRM, RLM
      {0x2028, 0x202F},  // line and paragraph separators, embeddings and overrides, narrow no-break space
      {0x205F, 0x206F},  // medium space, word joiner, invisible operators, isolates
      {0x3164, 0x3164},  // Hangul filler
      {0xFEFF, 0xFEFF},  // zero-width no-break space (BOM)
      {0xFFA0, 0xFFA0},  // half-width Hangul filler
      {0xFFF9, 0xFFFB},  // interlinear annotation
      {0xE0000, 0xE007F},  // tags
  };
  for (const Range& r : Ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows keeps these names for its devices, in any folder and with any
// extension: "aux.txt" and "AUX .x" are the device too.
bool DeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = LowerAscii(c);
  static constexpr const char* Names[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
  for (const char* n : Names)
    if (stem == n) return true;
  if (stem.rfind("com", 0) != 0 && stem.rfind("lpt", 0) != 0) return false;
  const std::string digit = stem.substr(3);
  // 0-9, and the superscripts ¹ ² ³ Windows takes as digits there.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\u00B9" || digit == "\u00B2" ||
         digit == "\u00B3";
}

std::string CodeText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

// Simple case folding of these blocks merged with the upper-case mapping that
// NTFS compares by: ı is I there, ϴ is θ on macOS, so both fold to i and θ.
char32_t FoldCase(char32_t c) {
  const auto pairs = [c](char32_t first, char32_t last, bool evenUpper) -> char32_t {
    if (c < first || c > last) return 0;
    return (c % 2 == 0) == evenUpper ? c + 1 : c;
  };
  if (c < 0x80) return static_cast<char32_t>(LowerAscii(static_cast<char>(c)));
  // Latin-1 and Latin Extended-A.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c == 0xB5) return 0x3BC;  // micro sign: Greek mu
  if (c == 0x178) return 0xFF;
  if (c == 0x131) return 'i';
  if (c == 0x17F) return 's';
  if (c == 0x130 || c == 0x138 || c == 0x149) return c;  // İ has no simple fold, ĸ and ŉ no case
  for (const char32_t f : {pairs(0x100, 0x137, true), pairs(0x139, 0x148, false), pairs(0x14A, 0x177, true),
                           pairs(0x179, 0x17E, false)})
    if (f) return f;
  // Greek.
  if (c == 0x345) return 0x3B9;
  if (c == 0x376) return 0x377;
  if (c == 0x37F) return 0x3F3;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
  switch (c) {
    case 0x3C2: return 0x3C3;  // final sigma
    case 0x3CF: return 0x3D7;
    case 0x3D0: return 0x3B2;
    case 0x3D1: case 0x3F4: return 0x3B8;
    case 0x3D5: return 0x3C6;
    case 0x3D6: return 0x3C0;
    case 0x3F0: return 0x3BA;
    case 0x3F1: return 0x3C1;
    case 0x3F5: return 0x3B5;
    case 0x3F7: return 0x3F8;
    case 0x3F9: return 0x3F2;
    case 0x3FA: return 0x3FB;
    default: break;
  }
  if (c >= 0x3FD && c <= 0x3FF) return c - 0x82;
  // Cyrillic.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c == 0x4C0) return 0x4CF;
  for (const char32_t f : {pairs(0x370, 0x373, true), pairs(0x3D8, 0x3EF, true), pairs(0x460, 0x481, true),
                           pairs(0x48A, 0x4BF, true), pairs(0x4C1, 0x4CE, false), pairs(0x4D0, 0x52F, true)})
    if (f) return f;
  // Full-width Latin capitals.
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

std::string NameKey(const std::string& name) {
  std::string key;
  for (size_t at = 0, length = 0; at < name.size(); at += length) {
    const char32_t c = Decode(name, at, length);
    if (length == 1 && c >= 0x80) {
      key += name[at];  // not UTF-8: kept as it is
      continue;
    }
    Encode(FoldCase(c), key);
  }
  return key;
}

std::string NameFault(const std::string& name, Lang lang) {
  if (name.empty()) return texts::NoName.In(lang);
  for (size_t at = 0, length = 0; at < name.size(); at += length) {
    const char32_t c = Decode(name, at, length);
    if (c < 0x20 || (c < 0x80 && std::string("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos))
      return Fill(texts::NameBadCharacter.In(lang), {name});
    if (Invisible(c)) return Fill(texts::NameInvisible.In(lang), {CodeText(c)});
  }
  if (name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
    return Fill(texts::NameDotOrSpace.In(lang), {name});
  if (DeviceName(name)) return Fill(texts::NameOfDevice.In(lang), {name});
  const size_t bytes = name.size() + std::char_traits<char>::length(BackupExtension);
  if (bytes > NameLimit) return Fill(texts::NameTooLong.In(lang), {std::to_string(bytes)});
  return "";
}

}  // namespace dimctl
