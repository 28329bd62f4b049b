#pragma once

// MD5 of a file's contents into `out` (16 bytes). Leaves `out` untouched
// when the file cannot be opened; a read error ends the digest early.
void md5_file(const char* path, unsigned char out[16]);
