// The test program's operator new counts what the calling thread allocates
// while counting is on; other threads and other times are not counted.
#pragma once

#include <cstddef>

void CountAllocations(bool on);
size_t CountedAllocations();
