#pragma once
#include <cstdint>
#include <string>

// Helpers for the container tests: seal a script with this build's key,
// patch header fields.

std::string seal_script(const std::string& script, const std::string& luav,
                        const std::string& key_field = "\x01\x02\x03\x04");

// Overwrites the big-endian 32-bit field at `offset`.
void put_be32(std::string* bytes, size_t offset, uint32_t value);
uint32_t get_be32(const std::string& bytes, size_t offset);

// The current process-wide luav stamp as 4 bytes.
std::string luav_stamp();

// A minimal agent: the two entry functions and a marker global.
extern const char kAgentScript[];
