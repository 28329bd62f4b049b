// Stand-in for a supervised program. It appends its argument vector to
// "runs-<name>.log" in its working directory, then does what line N of
// "plan-<name>" says for its N-th run (counted from 0):
//   exit CODE     exit with CODE
//   signal SIG    end itself with signal SIG
//   alive         re-create the -A file every 60 seconds
//   wait          (also without a plan line) sleep until killed
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <libgen.h>
#include <string>
#include <unistd.h>

namespace {

int count_lines(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) ++n;
  return n;
}

std::string plan_line(const std::string& path, int index) {
  std::ifstream in(path);
  std::string line;
  for (int i = 0; std::getline(in, line); ++i)
    if (i == index) return line;
  return "wait";
}

void record_run(const std::string& path, int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i]);
  line += "\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
  close(fd);
}

[[noreturn]] void keep_alive(int argc, char** argv) {
  const char* alive = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "-A") == 0) alive = argv[i + 1];
  for (;;) {
    if (alive != nullptr) {
      FILE* f = fopen(alive, "w");
      if (f != nullptr) fclose(f);
    }
    sleep(60);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char copy[4096];
  snprintf(copy, sizeof(copy), "%s", argv[0]);
  std::string name = basename(copy);
  std::string runs = "runs-" + name + ".log";
  int index = count_lines(runs);
  std::string action = plan_line("plan-" + name, index);
  record_run(runs, argc, argv);
  if (action.compare(0, 5, "exit ") == 0) return atoi(action.c_str() + 5);
  if (action.compare(0, 7, "signal ") == 0) {
    int sig = atoi(action.c_str() + 7);
    signal(sig, SIG_DFL);
    kill(getpid(), sig);
  }
  if (action == "alive") keep_alive(argc, argv);
  for (;;) pause();
}
