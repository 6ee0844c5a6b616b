#pragma once
// The C runtime's rand(): 15-bit output, seed * 214013 + 2531011.
namespace platform {
constexpr int RAND_MAX_15 = 0x7FFF;
void Srand(unsigned seed);
int Rand();
} // namespace platform
