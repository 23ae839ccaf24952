// The tool's own resource script, read once per test program.
#pragma once

#include <memory>

#include "support/memory_dialog.h"
#include "support/resource_script.h"

inline std::shared_ptr<const ResourceScript> ToolScript() {
  static const std::shared_ptr<const ResourceScript> script =
      std::make_shared<const ResourceScript>(ResourceScript::Load(DIM_SOURCE_DIR "/ui/resources", "tool.rc"));
  return script;
}

inline MemoryDialog ToolDialog(int templateId) { return MemoryDialog(ToolScript(), templateId); }
