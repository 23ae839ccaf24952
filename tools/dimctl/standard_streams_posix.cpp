#include "tools/dimctl/standard_streams.h"

namespace dimctl {

void SetBinaryStreams() {}  // no text mode to leave

}  // namespace dimctl
