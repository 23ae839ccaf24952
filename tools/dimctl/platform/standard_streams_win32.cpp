#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/dimctl/platform/standard_streams.h"

namespace dimctl {

// A text-mode stdout would turn a 0x0A byte of the records into 0D 0A, and a
// text-mode stdin end a file at its first 0x1A.
void SetBinaryStreams() {
  std::fflush(stdout);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace dimctl
