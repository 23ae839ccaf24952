// SHA-256 (FIPS 180-4), for the journal's fingerprints of settings images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dimctl {

// 64 lower-case hex digits.
std::string Sha256Hex(const void* data, size_t size);

}  // namespace dimctl
