// Why a file would not open, load or be written, in the words a message
// gives: the system's reason, a settings file held by another program, a
// missing folder.
#pragma once

#include <string>

#include "settings/settings_file.h"
#include "tools/dimctl/command/texts.h"

namespace dimctl {

// A file error's text (made for a box) on one line.
std::string OneLineText(const std::string& text);
// A settings file that would not load, in the box's words with what the
// box leaves out: the system's reason when the file could not be opened, a
// value out of range in its field's words, that a file is the JSON form.
std::string LoadFailureBox(const std::string& path, const FileResult& result, Lang lang);
// The same on one line.
std::string LoadFailureText(const std::string& path, const FileResult& result, Lang lang);
// A value out of range, as LoadFailureBox says it, of an image in hand.
std::string OutOfRangeText(const SettingsImage& image, const DomainFault& fault, Lang lang);
// Whether bytes begin as JSON text does: "{" after blanks or a UTF-8 BOM.
bool LooksLikeJson(const std::string& bytes);
// Why a file cannot be opened for reading, in the system's words and
// brackets: " (No such file or directory)"; "" when it can.
std::string OpenFailureReason(const std::string& path, Lang lang);
// The same for a settings file whose read gave result, "" unless it would not
// open; it is opened without sharing, so one that opens plainly is held by
// another program, and says so.
std::string SettingsOpenFailureReason(const std::string& path, const FileResult& result, Lang lang);
// Whether a read's output file could be put in place now; false with a message.
bool CheckOutputFile(const std::string& path, Lang lang, std::string& message);

}  // namespace dimctl
