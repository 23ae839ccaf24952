#include "tools/dimctl/verbs.h"

namespace dimctl {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
  };
  return verbs;
}

}  // namespace dimctl
