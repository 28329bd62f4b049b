#include "host/script_load.h"

#include <cstdio>
#include <new>
#include <sys/stat.h>

#include "engine/log.h"
#include "host/sealed_container.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Runs the chunk in `buf` with protected calls; logs and returns -1 when it
// does not compile or raises.
int run_chunk(lua_State* L, const char* buf, size_t size, const char* chunk_name) {
  int rc = luaL_loadbufferx(L, buf, size, chunk_name, nullptr);
  if (rc == LUA_OK) rc = lua_pcall(L, 0, LUA_MULTRET, 0);
  if (rc == LUA_OK) return 0;
  const char* err = lua_tostring(L, -1);
  log_write(LOG_FATAL, "lcmd_load_file", "luaL_dofile %s failed :%s", chunk_name,
            err ? err : "(error object is not a string)");
  lua_pop(L, 1);
  return -1;
}

}  // namespace

bool script_file_read(const char* lua_path, ScriptFile* out) {
  char path[4096];
  struct stat st;
  const char* name = "psec";
  snprintf(path, sizeof(path), "%s/%s", lua_path, name);
  if (stat(path, &st) != 0) {
    name = "init.lua";
    snprintf(path, sizeof(path), "%s/%s", lua_path, name);
    if (stat(path, &st) != 0) return false;
  }
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
  if (!file) return false;
  // The size of the file actually opened: the supervisor may install a
  // new script between the look-up above and the open.
  if (fstat(fileno(file.get()), &st) != 0) return false;
  size_t size = static_cast<size_t>(st.st_size);
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size > 0 ? size : 1]);
  if (!bytes) return false;
  if (size > 0 && fread(bytes.get(), 1, size, file.get()) != size) return false;
  out->bytes = std::move(bytes);
  out->size = size;
  out->chunk_name = name;
  return true;
}

int lcmd_load_file(lua_State* L, const char* lua_path) {
  ScriptFile script;
  if (!script_file_read(lua_path, &script)) return -1;

  lua_pushstring(L, lua_path);
  lua_setglobal(L, "rootpath");

  // Sealed containers are unsealed here, before loading.
  const auto* bytes = reinterpret_cast<const unsigned char*>(script.bytes.get());
  if (!script_is_sealed(bytes, script.size))
    return run_chunk(L, script.bytes.get(), script.size, script.chunk_name);
  HeapBytes chunk;
  size_t chunk_len = 0;
  bool unsealed = script_unseal(bytes, bytes + CONTAINER_HEADER_SIZE,
                                script.size - CONTAINER_HEADER_SIZE, &chunk, &chunk_len);
  script.bytes.reset();
  if (!unsealed) return -1;
  return run_chunk(L, reinterpret_cast<const char*>(chunk.get()), chunk_len, script.chunk_name);
}
