/*
 * The C runtime's rand() sequence: one shared seed, advanced on each call, returning its bits 16
 * to 30.
 */
#include "platform/base/Rand.h"

#include <cstdint>

namespace platform {
namespace {
std::uint32_t g_seed = 1;
}

void Srand(unsigned seed) {
    g_seed = seed;
}

int Rand() {
    g_seed = g_seed * 214013u + 2531011u;
    return static_cast<int>((g_seed >> 16) & 0x7FFF);
}

} // namespace platform
