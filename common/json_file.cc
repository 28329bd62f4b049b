/*
 * Loads a file's whole text, sized by stat, into a NUL-terminated buffer and parses it with cJSON.
 */
#include "common/json_file.h"

#include <cJSON.h>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
}  // namespace

cJSON* json_read_file(const char* path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0 || st.st_size <= 0) return nullptr;
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "r"));
  if (!file) return nullptr;
  size_t size = static_cast<size_t>(st.st_size);
  std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
  if (!text) return nullptr;
  // A read shorter than the size stat gave, as when the file shrank meanwhile, fails the load.
  if (fread(text.get(), 1, size, file.get()) != size) return nullptr;
  text[size] = '\0';
  return cJSON_Parse(text.get());
}
