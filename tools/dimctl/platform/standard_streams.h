// "-" for standard input or output where a verb reads or writes a file: the
// settings bytes and JSON pass through unchanged (binary on Windows too).
#pragma once

#include <string>

#include "settings/settings_file_io.h"

namespace dimctl {

constexpr const char* StandardStream = "-";

inline bool IsStandardStream(const std::string& path) { return path == StandardStream; }

// The platform's files, with "-" read from stdin (once: a second open of it
// fails) and written to stdout whole at the end, as a file is replaced.
SettingsFileIo& StreamFileIo();

// The first bytes a read of "-" took from stdin (up to 512), so that a
// message can say what the input was after it is gone.
std::string StandardInputStart();

// stdin and stdout pass bytes as they are (no CR LF translation).
void SetBinaryStreams();

// JSON on stdout: UTF-8 into a file or pipe, whatever the console's code
// page (JSON is UTF-8 by definition); to a terminal as any text.
void OutJson(const std::string& text);

}  // namespace dimctl
