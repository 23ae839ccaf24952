#include <iconv.h>

#include <cerrno>

#include "tools/dimctl/platform/cp932.h"

namespace dimctl {

bool Cp932ToUtf8(const std::string& bytes, std::string& utf8) {
  // glibc's CP932 is Microsoft's table (the NEC and IBM rows, ～ as U+FF5E).
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* at = out.data();
  size_t outLeft = out.size();
  const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  utf8 = std::move(out);
  return true;
}

}  // namespace dimctl
