// c.sys lcmd_client against no listener and against a small frame server
// on a socket in a temporary directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/sys/lua_test_state.h"

namespace {

// Loops over partial reads; false on end of file or an error before `n` bytes arrive.
bool read_all(int fd, void* buf, size_t n) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Same loop for writes; false when write returns 0 or fails.
bool write_all(int fd, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = write(fd, p, n);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// Serves one connection on "<dir>/.__scli": reads one request frame and
// answers with `reply`, or with the request itself when `reply` is empty.
class OneShotServer {
 public:
  OneShotServer(const std::string& dir, std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The client is expected at <dir>/.__scli, the name the connect-error test below also spells
    // out.
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s/.__scli", dir.c_str());
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 4) != 0)
      ADD_FAILURE() << "cannot listen in " << dir;
    thread_ = std::thread([this] { serve(); });
  }
  ~OneShotServer() {
    shutdown(listener_, SHUT_RDWR);  // ends a wait in accept
    // Joined before close so serve never uses a closed descriptor.
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  // What the client sent, once the one connection has been served.
  std::string request() {
    // Joining first means request_ is read only after serve has finished writing it.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void serve() {
    int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    // A frame is a 4-byte length in host byte order followed by that many bytes; the reply uses
    // the same framing.
    uint32_t len = 0;
    if (read_all(fd, &len, 4)) {
      request_.resize(len);
      if (read_all(fd, &request_[0], len)) {
        // An empty reply makes the server echo the request, so the client's result must equal what
        // it sent.
        const std::string& out = reply_.empty() ? request_ : reply_;
        uint32_t out_len = static_cast<uint32_t>(out.size());
        write_all(fd, &out_len, 4);
        write_all(fd, out.data(), out.size());
      }
    }
    close(fd);
  }

  int listener_;
  std::string reply_;
  std::string request_;
  std::thread thread_;
};

TEST(LcmdClient, NoAgentListeningGivesNilAndTheConnectError) {
  TempDir dir;
  LuaTestState lua;
  // No socket file exists in the fresh directory, so connect fails with ENOENT and its text ends
  // the message.
  std::string expected = "Failed to connect path " + dir.path() + "/.__scli, err is " + strerror(ENOENT);
  EXPECT_EQ(lua.run("local r, e = require('c.sys').lcmd_client('" + dir.path() + "', 'help')\n" +
                    "assert(r == nil, 'reply')\n" +
                    "assert(e == '" + expected + "', e)"),
            "");
}

struct ClientCase {
  const char* args;      // Lua arguments after the directory
  const char* request;   // what the server must receive
};

// One word becomes the action; with two words the first is subtype and the second action; a third
// becomes name; a word that is already a JSON object goes out unchanged.
const ClientCase kCases[] = {
    {"'help'", R"({"action":"help"})"},
    {"'sys', 'show'", R"({"action":"show", "subtype":"sys"})"},
    {"'help', 'sys', 'show'", R"({"action":"help", "subtype":"sys", "name":"show"})"},
    {"'help', true, 'show'", R"({"action":"help"})"},  // a non-string ends the words
    {"'help', 'sys', {}", R"({"action":"help", "subtype":"sys"})"},
    {"'{\"action\":\"x\"}'", R"({"action":"x"})"},
};

TEST(LcmdClient, WordsBecomeTheRequestAndTheReplyComesBack) {
  for (const ClientCase& c : kCases) {
    // Each case gets a fresh directory and server, since a server answers only one connection.
    TempDir dir;
    OneShotServer server(dir.path(), "");
    LuaTestState lua;
    EXPECT_EQ(lua.run("local r, e = require('c.sys').lcmd_client('" + dir.path() + "', " + c.args +
                      ")\nassert(e == nil, e)\nassert(r == [[" + c.request + "]], r)"),
              "")
        << c.args;
    EXPECT_EQ(server.request(), c.request);
  }
}

TEST(LcmdClient, ReplyIsReadUpToItsFirstNul) {
  TempDir dir;
  // The reply is 13 bytes with a NUL after the 8-byte object, so the client must return only
  // {"ok":1}.
  OneShotServer server(dir.path(), std::string("{\"ok\":1}\0tail", 13));
  LuaTestState lua;
  EXPECT_EQ(lua.run("local r, e = require('c.sys').lcmd_client('" + dir.path() + "', 'sys', 'x')\n" +
                    "assert(r == '{\"ok\":1}' and e == nil, tostring(r))"),
            "");
}

TEST(LcmdClient, ArgumentRulesAndFailureWithoutText) {
  TempDir dir;
  LuaTestState lua;
  // Wrong argument types and counts give no results at all, while "[1]" as the word gives nil and
  // "call failed" rather than a connect message.
  EXPECT_EQ(lua.run(R"(
    local sys = require("c.sys")
    local function n(...) return select("#", ...) end
    assert(n(sys.lcmd_client("/tmp")) == 0, "one argument")
    assert(n(sys.lcmd_client({}, "help")) == 0, "directory not a string")
    assert(n(sys.lcmd_client("/tmp", nil)) == 0, "word not a string")
    local r, e = sys.lcmd_client("/tmp", "[1]")
    assert(r == nil and e == "call failed", tostring(e))
  )"), "");
}

}  // namespace
