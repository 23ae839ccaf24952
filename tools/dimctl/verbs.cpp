#include "tools/dimctl/verbs.h"

#include "tools/dimctl/file_verbs.h"

namespace dimctl {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"show", "every setting of a settings file in words", RunShow},
      {"diff", "the fields in which two settings files differ", RunDiff},
      {"export", "a settings file as JSON", RunExport},
      {"import", "a settings file from JSON, checked as the tool checks it", RunImport},
  };
  return verbs;
}

}  // namespace dimctl
