/*
 * Supplies the separator that JoinPath puts in on POSIX.
 */
#include "tools/dimctl/platform/path_names.h"

namespace dimctl {

const char PathSeparator = '/';

}  // namespace dimctl
