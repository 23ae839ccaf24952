#include "tools/dimctl/verbs.h"

#include "tools/dimctl/report.h"

namespace dimctl {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"report", "the settings as a printable HTML page with charts", RunReport},
  };
  return verbs;
}

}  // namespace dimctl
