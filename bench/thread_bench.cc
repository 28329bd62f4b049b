// c.thread message queue and worker start figures, measured from Lua:
//   1. msgsend+msgrecv pairs per second on one thread;
//   2. the same pairs split over a sending and a receiving thread;
//   3. pairs while 10 000 entries for other recipients sit in front (every
//      recipient shares the one list, so msgrecv walks past them);
//   4. time from run to the first instruction of the worker's message.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "host/lua_engine.h"
#include "host/main_engine.h"
#include "modules/sys/base_modules.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

using Clock = std::chrono::steady_clock;

lua_State* new_state() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  base_modules_register(L);
  lua_settop(L, 0);
  return L;
}

// Runs `code` in a fresh state and returns the seconds it took.
double timed_chunk(const std::string& code) {
  lua_State* L = new_state();
  auto start = Clock::now();
  if (luaL_dostring(L, code.c_str()) != LUA_OK) {
    fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    exit(1);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  lua_close(L);
  return seconds;
}

double pairs_one_thread(int n) {
  return n / timed_chunk("local t = require('c.thread')\nfor i = 1, " + std::to_string(n) +
                         " do t.msgsend(1, 'message') ; t.msgrecv(1) end");
}

double pairs_two_threads(int n) {
  std::string count = std::to_string(n);
  auto start = Clock::now();
  std::thread sender([&] {
    timed_chunk("local t = require('c.thread')\nfor i = 1, " + count + " do t.msgsend(2, 'message') end");
  });
  timed_chunk("local t = require('c.thread')\nlocal got = 0\nwhile got < " + count +
              " do if t.msgrecv(2) then got = got + 1 end end");
  sender.join();
  return n / std::chrono::duration<double>(Clock::now() - start).count();
}

double pairs_behind_others(int n, int others) {
  timed_chunk("local t = require('c.thread')\nfor i = 1, " + std::to_string(others) +
              " do t.msgsend(3, 'other') end");
  double rate = pairs_one_thread(n);
  timed_chunk("require('c.thread').msgflush()");
  return rate;
}

const char kAgent[] = R"lua(
thread = require("c.thread")
socket = require("socket.core")
function lcmd_boot() end
function lcmd_init() return true end
function lcmd_runmsg(text)
  local main = text:match('"main":(%d+)')
  if main then thread.msgsend(math.tointeger(tonumber(main)), "started") end
end
)lua";

// Average seconds from run to the worker's first instruction of its message.
double run_to_first_instruction(int runs) {
  char dir_template[] = "/tmp/thread-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return -1;
  std::string dir = dir_template;
  FILE* f = fopen((dir + "/init.lua").c_str(), "w");
  fputs(kAgent, f);
  fclose(f);
  const char* msgs[] = {"{}", "", "{}"};
  if (app_lcmd_init(dir.c_str(), dir.c_str(), nullptr, (dir + "/config").c_str(), 3, msgs) != 0) {
    fprintf(stderr, "no engine from %s\n", dir.c_str());
    exit(1);
  }
  LuaEngine main = lua_engine_create(dir.c_str());
  std::string code = "local me, total = thread.self(), 0\nfor i = 1, " + std::to_string(runs) +
                     " do\n  local t0 = socket.gettime()\n"
                     "  local id = thread.run('{\"action\":\"go\",\"main\":' .. me .. '}')\n"
                     "  while not thread.msgrecv(me) do end\n"
                     "  total = total + socket.gettime() - t0\n"
                     "  while thread.isalive(id) do socket.sleep(0.001) end\nend\nreturn total";
  if (luaL_dostring(main.get(), code.c_str()) != LUA_OK) {
    fprintf(stderr, "lua: %s\n", lua_tostring(main.get(), -1));
    exit(1);
  }
  double total = lua_tonumber(main.get(), -1);
  std::string cleanup = "rm -rf " + dir;
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
  return total / runs;
}

}  // namespace

int main() {
  const int n = 200000;
  double one = pairs_one_thread(n);
  double two = pairs_two_threads(n);
  double behind = pairs_behind_others(20000, 10000);
  printf("msgsend+msgrecv, one thread:            %12.0f pairs/s\n", one);
  printf("msgsend+msgrecv, two threads:           %12.0f pairs/s  (%.2fx one thread)\n", two,
         two / one);
  printf("msgrecv behind 10000 other entries:     %12.0f pairs/s  (%.4fx empty queue)\n", behind,
         behind / one);
  double first = run_to_first_instruction(20);
  printf("run to the worker's first instruction:  %12.3f ms (mean of 20)\n", first * 1000);
  return 0;
}
