#include "tools/dimctl/platform/standard_streams.h"

namespace dimctl {

void SetBinaryStreams() {}  // no text mode to leave

}  // namespace dimctl
