#include "modules/sys/proc_find.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <libgen.h>

namespace {

constexpr int kCmdlineSize = 500;
constexpr char kFiller = 0x01;  // marks where the bytes read end

class ProcDir {
 public:
  ProcDir() : dir_(opendir("/proc")) {}
  ~ProcDir() {
    if (dir_ != nullptr) closedir(dir_);
  }
  ProcDir(const ProcDir&) = delete;
  ProcDir& operator=(const ProcDir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool is_process_entry(const dirent* entry) {
  if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) return false;
  return entry->d_type == DT_DIR && atoi(entry->d_name) > 0;
}

// Reads the NUL-separated command line of one process into `buf`, which is
// first filled with the filler byte. False when nothing could be read.
bool read_cmdline(const char* pid_name, char (&buf)[kCmdlineSize]) {
  char path[300];  // "/proc/" + a name of up to 255 bytes
  snprintf(path, sizeof path, "/proc/%s/cmdline", pid_name);
  FILE* f = fopen(path, "r");
  if (f == nullptr) return false;
  memset(buf, kFiller, sizeof buf);
  bool got = fgets(buf, kCmdlineSize, f) != nullptr;
  fclose(f);
  return got;
}

// Turns the NULs between the arguments into blanks, in place, and returns
// the start of the joined arguments ("" when there are none).
const char* join_arguments(char (&buf)[kCmdlineSize]) {
  const char* args = nullptr;
  for (;;) {
    size_t next = strlen(buf) + 1;
    if (next > kCmdlineSize - 1 || buf[next] == kFiller) break;
    if (args == nullptr) args = buf + next;
    buf[next - 1] = ' ';
  }
  if (args == nullptr) return "";
  return args;
}

bool matches(char (&buf)[kCmdlineSize], const char* name, const char* pattern) {
  char command[kCmdlineSize];
  memcpy(command, buf, sizeof command);  // basename may modify its argument
  if (strcmp(basename(command), name) != 0) return false;
  if (pattern == nullptr) return true;
  return strstr(join_arguments(buf), pattern) != nullptr;
}

}  // namespace

int proc_find_pid(const char* name, const char* pattern) {
  if (name == nullptr) return -1;
  ProcDir proc;
  if (proc.get() == nullptr) return -1;
  while (const dirent* entry = readdir(proc.get())) {
    if (!is_process_entry(entry)) continue;
    char buf[kCmdlineSize];
    if (!read_cmdline(entry->d_name, buf)) continue;
    if (matches(buf, name, pattern)) return atoi(entry->d_name);
  }
  return -1;
}
