#include "tools/dimctl/verbs.h"

#include "tools/dimctl/device_verbs.h"

namespace dimctl {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"read", "read the six blocks of a controller into a settings file", ReadVerb},
      {"write", "write a settings file to a controller (--verify reads it back)", WriteVerb},
      {"verify", "compare a controller's six blocks with a settings file", VerifyVerb},
      {"clock", "read or set (--set) a controller's clock", ClockVerb},
      {"correction", "read or set (--set) a controller's monthly time correction", CorrectionVerb},
      {"version", "read a controller's version", VersionVerb},
  };
  return verbs;
}

}  // namespace dimctl
