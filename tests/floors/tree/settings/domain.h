#include "settings/records.h"

#include <cstdint>
