#pragma once

// The 16-byte key of one sealed container: the 12 bytes built into this
// program, then the container's 4-byte key field. The built-in bytes are a
// build setting (BRISEL_SEAL_KEY) and are never logged or printed.
void container_key(const unsigned char key_field[4], unsigned char key[16]);
