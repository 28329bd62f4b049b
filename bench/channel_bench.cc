// Round trips per second of scli_request against a minimal local server,
// beside a bare connect/write/read/close loop against the same server.
// The client is meant to cost at most 10% over the bare loop.
//
//   bench_channel [--dir DIR] [--seconds S] [--rounds N]
//
// With --dir the requests go to an agent already serving DIR/.__scli;
// without it a server process is started on a socket in a fresh temp dir.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "channel/scli.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kMessage[] = "{\"action\":\"show\", \"subtype\":\"sys\"}";
const char kReply[] = "{\"code\":0,\"data\":{\"uptime\":12345}}";

struct Options {
  std::string dir;
  double seconds = 0.5;
  int rounds = 11;
};

bool write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool read_all(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
  return addr;
}

// Frame out: 32-bit host-order length, then the text.
bool write_frame(int fd, const char* text) {
  uint32_t n = static_cast<uint32_t>(strlen(text));
  std::string frame(reinterpret_cast<const char*>(&n), 4);
  frame += text;
  return write_all(fd, frame.data(), frame.size());
}

bool read_frame(int fd, std::string* payload) {
  uint32_t n = 0;
  if (!read_all(fd, &n, 4)) return false;
  payload->resize(n);
  return n == 0 || read_all(fd, &(*payload)[0], n);
}

// The server: one request frame, one reply frame, close. Runs until killed.
[[noreturn]] void serve(const std::string& path) {
  int lfd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = address_of(path);
  if (bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(lfd, 128) != 0) _exit(1);
  std::string payload;
  for (;;) {
    int fd = accept(lfd, nullptr, nullptr);
    if (fd < 0) continue;
    if (read_frame(fd, &payload)) write_frame(fd, kReply);
    close(fd);
  }
}

bool raw_round_trip(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = address_of(path);
  std::string reply;
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && write_frame(fd, kMessage) &&
            read_frame(fd, &reply);
  close(fd);
  return ok;
}

bool client_round_trip(const std::string& dir) {
  char w0[] = "sys", w1[] = "show";
  char* words[] = {w0, w1};
  char* reply = nullptr;
  char* err = nullptr;
  int rc = scli_request(dir.c_str(), 2, words, &reply, &err);
  if (rc != 0 && err != nullptr) fprintf(stderr, "request failed: %s\n", err);
  free(reply);
  free(err);
  return rc == 0;
}

// Round trips per second over `seconds`; -1 if one failed.
template <typename F>
double rate(double seconds, F round_trip) {
  long count = 0;
  auto start = Clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  Clock::time_point now;
  do {
    for (int i = 0; i < 64; ++i) {
      if (!round_trip()) return -1;
      ++count;
    }
    now = Clock::now();
  } while (now < end);
  return count / std::chrono::duration<double>(now - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key == "--dir") o.dir = argv[i + 1];
    else if (key == "--seconds") o.seconds = atof(argv[i + 1]);
    else if (key == "--rounds") o.rounds = std::max(1, atoi(argv[i + 1]));
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt = parse(argc, argv);
  pid_t server = -1;
  std::string own_dir;
  if (opt.dir.empty()) {
    char tmpl[] = "/tmp/bench-channel-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    own_dir = opt.dir = tmpl;
    server = fork();
    if (server == 0) serve(opt.dir + "/.__scli");
    usleep(100000);
  }
  std::string path = opt.dir + "/.__scli";

  // Warm up both paths, then alternate them in short rounds so that load
  // from elsewhere on the machine hits both alike; medians are compared.
  rate(0.2, [&] { return raw_round_trip(path); });
  rate(0.2, [&] { return client_round_trip(opt.dir); });
  std::vector<double> raw, client;
  for (int r = 0; r < opt.rounds; ++r) {
    raw.push_back(rate(opt.seconds, [&] { return raw_round_trip(path); }));
    client.push_back(rate(opt.seconds, [&] { return client_round_trip(opt.dir); }));
    printf("round %d: raw %.0f/s, scli_request %.0f/s\n", r + 1, raw.back(), client.back());
  }

  if (server > 0) {
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    unlink(path.c_str());
    rmdir(own_dir.c_str());
  }
  double raw_rate = median(raw), client_rate = median(client);
  if (raw_rate <= 0 || client_rate <= 0) {
    fprintf(stderr, "a round trip failed\n");
    return 1;
  }
  double overhead = (raw_rate / client_rate - 1.0) * 100.0;
  printf("server: %s\n", path.c_str());
  printf("raw connect/write/read/close: %.0f round trips/s (median of %d)\n", raw_rate, opt.rounds);
  printf("scli_request:                 %.0f round trips/s (median of %d)\n", client_rate, opt.rounds);
  printf("ratio raw/client: %.3f, client overhead %.1f%% (target <= 10%%): %s\n", raw_rate / client_rate,
         overhead, overhead <= 10.0 ? "ok" : "over target");
  return 0;
}
