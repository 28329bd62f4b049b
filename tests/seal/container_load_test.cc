// Sealed containers through the script loader: what unseals, what is
// loaded as plain text, what fails, and when the luav stamp changes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "host/lua_engine.h"
#include "host/luav_stamp.h"
#include "host/sealed_container.h"
#include "tests/seal/seal_fixture.h"
#include "tests/support/temp_dir.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

// Each test logs at error level into the "log" file of its own temporary directory. TearDown
// raises the level to fatal with no file, so later tests write nothing there.
class ContainerLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { log_set_level("error", dir_.file("log").c_str()); }
  void TearDown() override { log_set_level("fatal", nullptr); }

  std::string lua_dir() { return dir_.mkdir("lua"); }
  // Gives empty text when nothing was ever logged, so tests can compare against "" whether or not
  // the file was created.
  std::string log_text() {
    return file_exists(dir_.file("log")) ? read_file(dir_.file("log")) : "";
  }
  // The global `loaded_from` of a fresh engine, or "no engine".
  std::string load(const std::string& dir) {
    // The marker is copied into the returned std::string before engine is destroyed as the
    // function returns.
    LuaEngine engine = lua_engine_create(dir.c_str());
    if (!engine) return "no engine";
    lua_getglobal(engine.get(), "loaded_from");
    const char* s = lua_tostring(engine.get(), -1);
    return s ? s : "nil";
  }

  TempDir dir_;
};

// Only a pointer is passed and four bytes are taken from it, so "\0\0\0\0" sets an all-zero stamp.
void set_stamp(const char* four) { luav_stamp_store(reinterpret_cast<const unsigned char*>(four)); }

TEST_F(ContainerLoadTest, SealedPsecUnsealsAndStampsLuav) {
  set_stamp("\0\0\0\0");
  std::string dir = lua_dir();
  // Both files exist, and the marker shows that the sealed psec ran rather than the plain
  // init.lua.
  write_file(dir + "/psec", seal_script(kAgentScript, "v\x01\x02\xff"));
  write_file(dir + "/init.lua", "loaded_from = 'plain'");
  EXPECT_EQ(load(dir), "sealed script");
  // The stamp now holds the four luav bytes given when sealing.
  EXPECT_EQ(luav_stamp(), "v\x01\x02\xff");
}

TEST_F(ContainerLoadTest, SealedInitLuaIsUnsealed) {
  std::string dir = lua_dir();
  write_file(dir + "/init.lua", seal_script(kAgentScript, "init"));
  EXPECT_EQ(load(dir), "sealed script");
  EXPECT_EQ(luav_stamp(), "init");
}

TEST_F(ContainerLoadTest, PrecompiledChunkUnseals) {
  lua_State* L = luaL_newstate();
  ASSERT_EQ(luaL_loadstring(L, kAgentScript), LUA_OK);
  std::string bytecode;
  // lua_dump hands the compiled chunk to the callback piece by piece, and each piece is appended
  // to bytecode; returning 0 tells Lua the write succeeded.
  lua_dump(
      L,
      [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &bytecode, 0);
  lua_close(L);
  std::string dir = lua_dir();
  write_file(dir + "/psec", seal_script(bytecode, "bin!"));
  EXPECT_EQ(load(dir), "sealed script");
}

// A total length one off makes the file plain text, which does not compile;
// the record names the chunk.
TEST_F(ContainerLoadTest, TotalLengthOffByOneLoadsAsPlain) {
  for (int delta : {-1, 1}) {
    std::string container = seal_script(kAgentScript, "xxxx");
    // Offset 4 holds the total length. Once it no longer equals the file size, psec is not
    // recognised as sealed, so its bytes are compiled as Lua source, fail, and the log names the
    // chunk "psec".
    put_be32(&container, 4, static_cast<uint32_t>(container.size() + delta));
    EXPECT_FALSE(script_is_sealed(reinterpret_cast<const unsigned char*>(container.data()),
                                  container.size()));
    std::string dir = lua_dir();
    write_file(dir + "/psec", container);
    EXPECT_EQ(load(dir), "no engine");
    EXPECT_NE(log_text().find("[lcmd_load_file]: luaL_dofile psec failed :[string \"psec\"]"),
              std::string::npos)
        << log_text();
  }
}

// Shape rules checked here: magic at offset 0, total length at 4 equal to the size, a header of 24
// bytes, and a packed length at 8 that fits after the header.
TEST_F(ContainerLoadTest, ShapeTest) {
  std::string header(24, '\0');
  put_be32(&header, 0, CONTAINER_MAGIC);
  put_be32(&header, 4, 24);
  auto sealed = [](const std::string& b) {
    return script_is_sealed(reinterpret_cast<const unsigned char*>(b.data()), b.size());
  };
  EXPECT_TRUE(sealed(header));  // header only, packed length 0
  std::string short_file = header.substr(0, 23);
  put_be32(&short_file, 4, 23);
  EXPECT_FALSE(sealed(short_file));
  // Total length 24 with packed length 1 would put one packed byte past the end.
  put_be32(&header, 8, 1);  // packed length past the end
  EXPECT_FALSE(sealed(header));
  put_be32(&header, 8, 0);
  put_be32(&header, 0, CONTAINER_MAGIC + 1);
  EXPECT_FALSE(sealed(header));
}

// Loading as plain text writes a log record, and the bad-container test expects none. So each
// damage keeps the container recognised as sealed, and loading must fail at unsealing instead.
struct BadContainer {
  const char* what;
  void (*damage)(std::string* c);
};

void PrintTo(const BadContainer& bad, std::ostream* os) { *os << bad.what; }

const BadContainer kBadContainers[] = {
    {"plain length 0", [](std::string* c) { put_be32(c, 12, 0); }},
    {"payload not whole blocks",
     [](std::string* c) {
       // The total length is rewritten to match, so the shape still holds, but the payload is no
       // longer whole blocks.
       c->push_back('\0');
       put_be32(c, 4, static_cast<uint32_t>(c->size()));
     }},
    {"wrong key", [](std::string* c) { (*c)[20] ^= 0x40; }},
    {"stream shorter than the plain length",
     [](std::string* c) { put_be32(c, 12, get_be32(*c, 12) + 2); }},
    {"plain length beyond any inflation", [](std::string* c) { put_be32(c, 12, 0xffffffff); }},
    {"packed length cuts the stream", [](std::string* c) { put_be32(c, 8, get_be32(*c, 8) - 1); }},
    {"damaged payload", [](std::string* c) { (*c)[30] ^= 1; }},
};

class BadContainerTest : public ContainerLoadTest,
                         public ::testing::WithParamInterface<BadContainer> {};

// Nothing is logged, no engine is made, and the stamp keeps its value.
TEST_P(BadContainerTest, FailsWithoutRecordOrStamp) {
  set_stamp("keep");
  std::string container = seal_script(kAgentScript, "new!");
  GetParam().damage(&container);
  std::string dir = lua_dir();
  write_file(dir + "/psec", container);
  EXPECT_EQ(load(dir), "no engine") << GetParam().what;
  EXPECT_EQ(log_text(), "") << GetParam().what;
  EXPECT_EQ(luav_stamp(), "keep") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Containers, BadContainerTest, ::testing::ValuesIn(kBadContainers));

// A stream one byte longer than announced still fits the buffer of
// plain length + 1; the chunk is the announced length.
TEST_F(ContainerLoadTest, ChunkHasTheAnnouncedLength) {
  // Sealed with one extra newline, then the plain length at offset 12 is lowered by one. The
  // inflated stream is one byte longer than announced, and loading still succeeds with the chunk
  // cut to the announced length.
  std::string container = seal_script(std::string(kAgentScript) + "\n", "long");
  put_be32(&container, 12, get_be32(container, 12) - 1);
  std::string dir = lua_dir();
  write_file(dir + "/psec", container);
  EXPECT_EQ(load(dir), "sealed script");
}

// Four threads each create five engines from the same sealed psec while the main thread keeps
// reading the stamp. Every read must be a whole stamp, never half old and half new.
TEST_F(ContainerLoadTest, EnginesInSeveralThreadsUnsealAtOnce) {
  set_stamp("\0\0\0\0");
  std::string dir = lua_dir();
  write_file(dir + "/psec", seal_script(kAgentScript, "thrd"));
  std::vector<std::thread> threads;
  std::vector<int> loaded(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread writes only its own slot of loaded, so the counters need no lock.
      for (int i = 0; i < 5; ++i) loaded[t] += lua_engine_create(dir.c_str()) != nullptr;
    });
  // Read while they write: always a whole stamp, old or new.
  for (int i = 0; i < 200; ++i) {
    std::string seen = luav_stamp();
    EXPECT_TRUE(seen == std::string(4, '\0') || seen == "thrd");
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(loaded, std::vector<int>(4, 5));
  EXPECT_EQ(luav_stamp(), "thrd");
}

}  // namespace
