#pragma once
#include <string>

// The three commands of brisel-seal. Each prints its own messages and
// returns the process exit status: 0 done, 1 failed.

// Seals the Lua chunk in `input` into the container `output`.
int seal_command(const std::string& input, const std::string& output,
                 const unsigned char luav[4], const unsigned char key_field[4]);

// Unseals `container` and writes the script chunk to `output`.
int open_command(const std::string& container, const std::string& output);

// Checks that `container` unseals and prints its header fields.
int verify_command(const std::string& container);
