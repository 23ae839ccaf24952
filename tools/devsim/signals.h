// How the devsim program is told to stop or to save its contents.
#pragma once

namespace devsim {

enum class StopEvent { Stop, Save };

// Before any thread starts, so that every thread leaves the signals to WaitForStopEvent.
bool PrepareStopEvents();
// Blocks until a stop (Ctrl+C, SIGTERM) or a save request (SIGUSR1, Ctrl+Break).
StopEvent WaitForStopEvent();

}  // namespace devsim
