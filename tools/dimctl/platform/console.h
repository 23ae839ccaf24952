// The program's edge to the terminal. Inside, every text is UTF-8 with LF; it
// leaves in the form the terminal reads (on Windows the console's code page,
// or the wide console calls, and CR LF into a file or pipe), and arguments
// come in as UTF-8.
#pragma once

#include <string>

namespace dimctl {

void Out(const std::string& text);  // stdout
void Err(const std::string& text);  // stderr

// A command-line argument as UTF-8 (on Windows it arrives in the ANSI code
// page; a file name is opened as it arrived, and shown through this).
std::string ArgText(const std::string& arg);

// Whether stderr is a terminal to redraw lines on: not with TERM=dumb or
// NO_COLOR set, which get plain lines without a single escape byte.
bool LiveTerminal();

// How many processes share the console: 1 when Windows made it for this one
// alone, as for a program double-clicked in Explorer, whose console closes as
// it ends; 0 without a console, and on POSIX, which makes no terminal for one.
int ConsoleProcessCount();
// Until Enter is pressed (or the input ends).
void WaitForEnter();

}  // namespace dimctl
