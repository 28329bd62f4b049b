/*
 * Helpers shared by the container tests. They seal a script into a string through container_seal,
 * read and write big-endian header fields, and read the process-wide luav stamp.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host/container_seal.h"
#include "host/luav_stamp.h"
#include "tests/seal/seal_fixture.h"

const char kAgentScript[] =
    "function lcmd_init() end\n"
    "function lcmd_runmsg() end\n"
    "loaded_from = 'sealed script'\n";

std::string seal_script(const std::string& script, const std::string& luav,
                        const std::string& key_field) {
  std::vector<unsigned char> out;
  // A failed seal is marked as a test failure, but whatever out holds is still returned.
  EXPECT_TRUE(container_seal(reinterpret_cast<const unsigned char*>(script.data()), script.size(),
                             reinterpret_cast<const unsigned char*>(luav.data()),
                             reinterpret_cast<const unsigned char*>(key_field.data()), &out));
  return std::string(out.begin(), out.end());
}

void put_be32(std::string* bytes, size_t offset, uint32_t value) {
  // Writes the most significant byte first, so 0x01020304 becomes bytes 01 02 03 04. offset + 4
  // must lie within the string.
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

uint32_t get_be32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

std::string luav_stamp() {
  unsigned char b[4];
  luav_stamp_load(b);
  return std::string(reinterpret_cast<char*>(b), 4);
}
