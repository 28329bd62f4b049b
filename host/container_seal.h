#pragma once
#include <cstddef>
#include <vector>

// Seals a script chunk (source or precompiled) into a container that this
// build's engine opens: deflated at level 9, zero-padded to whole blocks,
// encrypted with the built-in key bytes and `key_field`. False when the
// script is too large for the 32-bit header fields.
bool container_seal(const unsigned char* script, size_t len, const unsigned char luav[4],
                    const unsigned char key_field[4], std::vector<unsigned char>* out);
