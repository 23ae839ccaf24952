// Ctrl+C, SIGTERM (Ctrl+Break on Windows): a flag the session looks at while
// it waits, so that it ends within a second with the port closed.
#pragma once

#include <string>

namespace dimctl {

// Installs the handlers; false when the platform refuses.
bool CatchInterrupts();
bool Interrupted();
// For a wait of the platform's own that also ends at an interrupt: the
// read end of the pipe the handler writes to (POSIX) or the event it sets
// (Windows), either of which stays ready once an interrupt has come; -1
// when there is none.
long long InterruptWaitHandle();

// A line typed on standard input, its line end dropped: the answer to a
// question. Interrupted when an interrupt came before the call or comes
// while it waits; End at the end of input with nothing typed.
enum class Typed { Line, End, Interrupted };
Typed ReadTypedLine(std::string& line);

}  // namespace dimctl
