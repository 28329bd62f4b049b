/*
 * Creates and removes test directories under /tmp, reads and writes whole files, and copies the
 * engine program and the example agent into a directory.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
  char tmpl[] = "/tmp/brisel-test-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string TempDir::mkdir(const std::string& name) const {
  std::string p = file(name);
  fs::create_directories(p);
  return p;
}

void write_file(const std::string& path, const std::string& content, int mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  // chmod after writing sets the mode exactly, whatever the umask or the mode of a file that
  // already existed.
  chmod(path.c_str(), mode);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void install_program(const std::string& dir) {
  fs::copy_file(BRISEL_INNER_BIN, dir + "/brisel-dpi-inner", fs::copy_options::overwrite_existing);
  for (const char* name : {"zizi", "ut"}) {
    std::error_code ec;
    // An existing entry is removed first because create_symlink fails when the name is taken; the
    // relative target makes each link resolve inside `dir`.
    fs::remove(dir + "/" + name, ec);
    fs::create_symlink("brisel-dpi-inner", dir + "/" + name);
  }
}

void install_example_agent(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(std::string(BRISEL_SOURCE_DIR) + "/examples/agent"))
    fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string(),
                  fs::copy_options::overwrite_existing);
}
