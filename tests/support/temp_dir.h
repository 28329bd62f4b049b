#pragma once
#include <string>

// A fresh directory under /tmp, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Creates a sub-directory and returns its path.
  std::string mkdir(const std::string& name) const;

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& content, int mode = 0644);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Copies the engine program into `dir` with links "zizi" and "ut".
void install_program(const std::string& dir);
// Copies the example agent (init.lua and its config) into `dir`.
void install_example_agent(const std::string& dir);
