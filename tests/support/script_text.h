// Texts of a UTF-8 resource script as the program's own literals spell them
// (the Windows build keeps its literals in Shift-JIS).
#pragma once

#include <string>

std::string ScriptTextToProgram(const std::string& utf8);
