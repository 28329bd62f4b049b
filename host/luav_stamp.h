#pragma once
#include <cstdint>

// The process-wide luav stamp: the four bytes at offset 16 of the last
// sealed container that unsealed, as stored in the file (no byte-order
// conversion), kept as one 32-bit atomic unit. All zero until then.
void luav_stamp_store(const unsigned char bytes[4]);
void luav_stamp_load(unsigned char bytes[4]);
