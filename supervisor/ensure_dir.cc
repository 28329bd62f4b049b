/*
 * Creates a directory unless it already opens as one.
 */
#include "supervisor/ensure_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

int ensure_dir(const char* path) {
  DIR* dir = opendir(path);
  if (dir != nullptr) {
    closedir(dir);
    return 0;
  }
  // A path that already exists counts as success.
  if (mkdir(path, 0777) != 0 && errno != EEXIST) {
    printf("mkdir (%s) error: %s", path, strerror(errno));
    return -1;
  }
  return 0;
}
