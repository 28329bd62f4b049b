// brisel-seal: seals a Lua script into a container the engine opens, and
// opens or verifies one. Uses the same built-in key bytes as the engine
// program of the same build.
#include <sys/random.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/seal/seal_commands.h"

namespace {

const char kUsage[] =
    "usage: brisel-seal seal [--luav HEX8] [--key-field HEX8] SCRIPT CONTAINER\n"
    "       brisel-seal open CONTAINER SCRIPT\n"
    "       brisel-seal verify CONTAINER\n";

int usage() {
  fputs(kUsage, stderr);
  return 2;
}

// Four bytes in file order from eight hex digits.
bool parse_hex4(const char* text, unsigned char out[4]) {
  if (strlen(text) != 8) return false;
  for (int i = 0; i < 8; ++i)
    if (!isxdigit(static_cast<unsigned char>(text[i]))) return false;
  for (int i = 0; i < 4; ++i) {
    char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    out[i] = static_cast<unsigned char>(strtoul(pair, nullptr, 16));
  }
  return true;
}

int seal_main(const std::vector<std::string>& args) {
  unsigned char luav[4] = {0, 0, 0, 0};
  unsigned char key_field[4];
  bool key_field_given = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--luav" || a == "--key-field") && i + 1 < args.size()) {
      unsigned char* target = a == "--luav" ? luav : key_field;
      if (!parse_hex4(args[++i].c_str(), target)) {
        fprintf(stderr, "brisel-seal: %s wants 8 hex digits\n", a.c_str());
        return 2;
      }
      key_field_given = key_field_given || a == "--key-field";
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return usage();
  // Without a chosen key field every container gets its own key.
  if (!key_field_given && getrandom(key_field, sizeof(key_field), 0) != sizeof(key_field)) {
    perror("brisel-seal: getrandom");
    return 1;
  }
  return seal_command(files[0], files[1], luav, key_field);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "seal") return seal_main(args);
  if (command == "open" && args.size() == 2) return open_command(args[0], args[1]);
  if (command == "verify" && args.size() == 1) return verify_command(args[0]);
  return usage();
}
