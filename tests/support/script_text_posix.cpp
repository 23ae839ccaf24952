#include "support/script_text.h"

// The native build keeps its literals in UTF-8.
std::string ScriptTextToProgram(const std::string& utf8) { return utf8; }
