// Ctrl+C, SIGTERM (Ctrl+Break on Windows): a flag the session looks at while
// it waits, so that it ends within a second with the port closed.
#pragma once

namespace dimctl {

// Installs the handlers; false when the platform refuses.
bool CatchInterrupts();
bool Interrupted();

}  // namespace dimctl
