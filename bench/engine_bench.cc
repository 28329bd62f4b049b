// Cost of building one engine: time and memory of lua_engine_create (every
// registered module, the example agent) beside two hand-built states:
//   (a) luaL_newstate + luaL_openlibs + lua_close;
//   (b) (a) plus cjson, socket.core, socket.unix, mime.core, lfs and bit32
//       and the same script, loaded the same way.
// Usage: bench_engine [agent_dir] [iterations]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lfs.h>
#include <lua-cjson.h>
#include <lualib.h>
int luaopen_socket_core(lua_State* L);
int luaopen_socket_unix(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

#include "host/lua_engine.h"
#include "host/script_load.h"

namespace {

// CPU time of this thread: the machine may be busy with other work, and
// wall-clock figures would charge that to whichever variant was running.
double thread_cpu_us() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// A lua_Alloc that keeps the bytes Lua holds (sizes as Lua asks for them).
struct AllocCount {
  size_t in_use = 0;
};

void* counting_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* count = static_cast<AllocCount*>(ud);
  size_t old_size = ptr != nullptr ? osize : 0;  // osize is a type tag when ptr is null
  if (nsize == 0) {
    free(ptr);
    count->in_use -= old_size;
    return nullptr;
  }
  void* p = realloc(ptr, nsize);
  if (p != nullptr) count->in_use = count->in_use - old_size + nsize;
  return p;
}

int bench_panic(lua_State* L) {
  fprintf(stderr, "lua panic: %s\n", lua_tostring(L, -1));
  abort();
}

size_t lua_bytes(lua_State* L) {
  return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

size_t heap_in_use() { return mallinfo2().uordblks; }

// (a): only the standard libraries.
void build_bare(lua_State* L) { luaL_openlibs(L); }

// (b): the open-source modules and the agent script, as the host would
// load them, without CENUM and the native modules.
bool build_by_hand(lua_State* L, const char* agent_dir) {
  luaL_openlibs(L);
  luaL_requiref(L, "lfs", luaopen_lfs, 1);
  luaL_requiref(L, "bit32", luaopen_bit32, 1);
  luaL_requiref(L, "cjson", luaopen_cjson, 0);
  luaL_requiref(L, "socket.core", luaopen_socket_core, 0);
  luaL_requiref(L, "socket.unix", luaopen_socket_unix, 0);
  luaL_requiref(L, "mime.core", luaopen_mime_core, 0);
  lua_settop(L, 0);
  ScriptFile script;
  if (!script_file_read(agent_dir, &script)) return false;
  lua_pushstring(L, agent_dir);
  lua_setglobal(L, "rootpath");
  if (luaL_loadbufferx(L, script.bytes.get(), script.size, script.chunk_name, nullptr) != LUA_OK ||
      lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    fprintf(stderr, "script failed: %s\n", lua_tostring(L, -1));
    return false;
  }
  bool ok = lua_getglobal(L, "lcmd_init") == LUA_TFUNCTION;
  ok = lua_getglobal(L, "lcmd_runmsg") == LUA_TFUNCTION && ok;
  lua_settop(L, 0);
  return ok;
}

struct Variant {
  const char* name;
  std::function<bool()> build_and_close;  // one full cycle, default allocator
};

// Mean microseconds per cycle over `iterations`, best of `rounds` rounds
// interleaved between the variants so that drift hits them alike.
std::vector<double> time_variants(const std::vector<Variant>& variants, int iterations, int rounds) {
  std::vector<double> best(variants.size(), 1e300);
  for (int r = 0; r < rounds; ++r) {
    for (size_t v = 0; v < variants.size(); ++v) {
      double start = thread_cpu_us();
      for (int i = 0; i < iterations; ++i) {
        if (!variants[v].build_and_close()) {
          fprintf(stderr, "%s: build failed\n", variants[v].name);
          exit(1);
        }
      }
      double us = (thread_cpu_us() - start) / iterations;
      best[v] = std::min(best[v], us);
    }
  }
  return best;
}

struct Memory {
  size_t lua_as_built = 0;   // bytes Lua holds right after construction
  size_t lua_collected = 0;  // the same after a full collection
  size_t alloc_counted = 0;  // the counting allocator's figure (a, b only)
  long heap_delta = 0;       // malloc heap growth while the engine is alive
};

void lua_figures(lua_State* L, size_t heap_before, Memory* m) {
  m->lua_as_built = lua_bytes(L);
  m->heap_delta = static_cast<long>(heap_in_use()) - static_cast<long>(heap_before);
  lua_gc(L, LUA_GCCOLLECT, 0);
  m->lua_collected = lua_bytes(L);
}

template <typename Build>
Memory measure_hand_built(Build build) {
  Memory m;
  AllocCount count;
  size_t heap_before = heap_in_use();
  lua_State* L = lua_newstate(counting_alloc, &count);
  lua_atpanic(L, bench_panic);
  if (!build(L)) exit(1);
  m.alloc_counted = count.in_use;
  lua_figures(L, heap_before, &m);
  lua_close(L);
  return m;
}

Memory measure_full(const char* agent_dir) {
  Memory m;
  size_t heap_before = heap_in_use();
  LuaEngine engine = lua_engine_create(agent_dir);
  if (!engine) exit(1);
  lua_figures(engine.get(), heap_before, &m);
  return m;
}

// What CENUM and the native modules add to a state, by the counting
// allocator: the part of the full engine that (b) does not build.
void print_host_additions() {
  AllocCount count;
  lua_State* L = lua_newstate(counting_alloc, &count);
  lua_atpanic(L, bench_panic);
  luaL_openlibs(L);
  size_t before = count.in_use;
  cenum_register(L);
  size_t after_cenum = count.in_use;
  native_modules_register(L);
  lua_settop(L, 0);
  size_t after_native = count.in_use;
  printf("host additions (counted): CENUM %.1f KB, native modules %.1f KB\n",
         static_cast<double>(after_cenum - before) / 1024.0,
         static_cast<double>(after_native - after_cenum) / 1024.0);
  lua_close(L);
}

constexpr int kRounds = 7;

double kb(size_t bytes) { return static_cast<double>(bytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const char* agent_dir = argc > 1 ? argv[1] : EXAMPLE_AGENT_DIR;
  int iterations = argc > 2 ? atoi(argv[2]) : 200;
  if (iterations <= 0) iterations = 200;

  std::vector<Variant> variants = {
      {"(a) newstate+openlibs+close",
       [] {
         lua_State* L = luaL_newstate();
         build_bare(L);
         lua_close(L);
         return true;
       }},
      {"(b) hand-built: + open-source modules + script",
       [agent_dir] {
         lua_State* L = luaL_newstate();
         bool ok = build_by_hand(L, agent_dir);
         lua_close(L);
         return ok;
       }},
      {"full lua_engine_create + close", [agent_dir] { return lua_engine_create(agent_dir) != nullptr; }},
  };
  // Warm-up: page in the libraries and the script file.
  time_variants(variants, 10, 1);
  std::vector<double> us = time_variants(variants, iterations, kRounds);

  Memory mem[3] = {
      measure_hand_built([](lua_State* L) {
        build_bare(L);
        return true;
      }),
      measure_hand_built([agent_dir](lua_State* L) { return build_by_hand(L, agent_dir); }),
      measure_full(agent_dir),
  };

  printf("engine construction, agent %s, %d cycles x %d rounds (best round, thread CPU time)\n\n",
         agent_dir, iterations, kRounds);
  printf("%-50s %12s %12s %12s %12s %12s\n", "variant", "us/cycle", "KB as built", "KB after GC",
         "KB counted", "heap KB");
  for (size_t v = 0; v < 3; ++v) {
    printf("%-50s %12.1f %12.1f %12.1f ", variants[v].name, us[v], kb(mem[v].lua_as_built),
           kb(mem[v].lua_collected));
    if (v < 2)
      printf("%12.1f ", kb(mem[v].alloc_counted));
    else
      printf("%12s ", "-");
    printf("%12.1f\n", static_cast<double>(mem[v].heap_delta) / 1024.0);
  }

  printf("\n");
  print_host_additions();
  double time_ratio = us[2] / us[1];
  double mem_kb = kb(mem[2].lua_as_built);
  printf("\nratios: full/(b) time %.3f, full/(a) time %.3f, full/(b) memory %.3f\n", time_ratio,
         us[2] / us[0], static_cast<double>(mem[2].lua_as_built) / static_cast<double>(mem[1].lua_as_built));
  printf("target full/(b) time <= 1.15: %s (%.3f)\n", time_ratio <= 1.15 ? "met" : "MISSED", time_ratio);
  printf("target KB per engine < 90: %s (%.1f KB as built, %.1f KB live after a full GC)\n",
         mem_kb < 90.0 ? "met" : "MISSED", mem_kb, kb(mem[2].lua_collected));
  printf(
      "\nmethod: a cycle is build + lua_close, timed in thread CPU time. (a) and (b) are built with lua_newstate and a counting\n"
      "lua_Alloc for the memory figures (\"KB counted\"); the full engine is built by lua_engine_create\n"
      "with Lua's default allocator, so its memory is Lua's own count, lua_gc(LUA_GCCOUNT)*1024 +\n"
      "lua_gc(LUA_GCCOUNTB), taken right after construction. Both methods count the bytes Lua asks\n"
      "its allocator for; for (a) and (b) the two columns agree, which checks the method. \"heap KB\"\n"
      "is the malloc heap growth (mallinfo2) while the engine is alive: it adds allocator overhead and\n"
      "memory that native modules take outside Lua.\n");
  return 0;
}
