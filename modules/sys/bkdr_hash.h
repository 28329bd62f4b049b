#pragma once
#include <cstddef>
#include <cstdint>

// BKDR string hash (seed 131, starting from the byte length) reduced to
// 1..modulus; with modulus 0 the full hash plus one (wrapping to 0).
uint32_t bkdr_hash_mod(const char* text, size_t len, uint32_t modulus);
