// brisel-seal as script authors run it: its containers open in the engine,
// and damaged or foreign files get a message that says what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "host/lua_engine.h"
#include "host/luav_stamp.h"
#include "tests/seal/seal_fixture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the binary at BRISEL_SEAL_BIN with "brisel-seal" as argv[0] followed by the given
// arguments. RunResult carries the exit status and the output.
RunResult seal_tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"brisel-seal"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(BRISEL_SEAL_BIN, argv);
}

class SealToolTest : public ::testing::Test {
 protected:
  // init.lua holds the minimal agent, and the container goes to psec in the lua subdirectory,
  // where the engine looks for its script.
  void SetUp() override {
    write_file(dir_.file("init.lua"), kAgentScript);
    lua_dir_ = dir_.mkdir("lua");
    container_ = lua_dir_ + "/psec";
  }
  TempDir dir_;
  std::string lua_dir_, container_;
};

TEST_F(SealToolTest, SealedScriptLoadsInTheEngine) {
  RunResult r = seal_tool({"seal", "--luav", "0a0b0c0d", "--key-field", "11223344",
                           dir_.file("init.lua"), container_});
  ASSERT_EQ(r.exit_status, 0) << r.out;
  std::string c = read_file(container_);
  // Offsets 16 to 23 hold the four luav bytes and then the four key-field bytes, both given in hex
  // on the command line.
  EXPECT_EQ(c.substr(16, 8), "\x0a\x0b\x0c\x0d\x11\x22\x33\x44");
  LuaEngine engine = lua_engine_create(lua_dir_.c_str());
  EXPECT_NE(engine, nullptr);
  // Creating the engine unseals psec and sets the process-wide stamp to the value given with
  // --luav.
  EXPECT_EQ(luav_stamp(), "\x0a\x0b\x0c\x0d");

  r = seal_tool({"verify", container_});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("luav 0a0b0c0d, key field 11223344"), std::string::npos) << r.out;
  r = seal_tool({"open", container_, dir_.file("opened.lua")});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(read_file(dir_.file("opened.lua")), kAgentScript);
}

TEST_F(SealToolTest, RandomKeyFieldWhenNoneIsChosen) {
  // Without --key-field, two seals of the same script differ at offsets 20 to 23, and the later
  // one still verifies.
  ASSERT_EQ(seal_tool({"seal", dir_.file("init.lua"), dir_.file("a")}).exit_status, 0);
  ASSERT_EQ(seal_tool({"seal", dir_.file("init.lua"), dir_.file("b")}).exit_status, 0);
  EXPECT_NE(read_file(dir_.file("a")).substr(20, 4), read_file(dir_.file("b")).substr(20, 4));
  EXPECT_EQ(seal_tool({"verify", dir_.file("b")}).exit_status, 0);
}

struct Damage {
  const char* what;
  void (*apply)(std::string* c);
  const char* message;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

// Each row damages a freshly sealed container and gives the text that both verify and open must
// print. Byte 21 lies in the key field, and one extra byte breaks the total length.
const Damage kDamages[] = {
    {"key field changed", [](std::string* c) { (*c)[21] ^= 0x10; }, "does not open: wrong key"},
    {"cut short", [](std::string* c) { c->resize(c->size() - 5); }, "truncated"},
    {"plain text", [](std::string* c) { *c = "print('plain')\n-- a plain Lua file"; },
     "not a sealed container"},
    {"shorter than a header", [](std::string* c) { c->resize(10); }, "not a sealed container"},
    {"extra byte", [](std::string* c) { c->push_back('x'); }, "damaged"},
};

class SealToolDamageTest : public SealToolTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SealToolDamageTest, SaysWhatIsWrong) {
  ASSERT_EQ(seal_tool({"seal", dir_.file("init.lua"), container_}).exit_status, 0);
  std::string c = read_file(container_);
  GetParam().apply(&c);
  write_file(container_, c);
  // Both commands must exit 1 and print the message. Because out.lua is checked after the loop,
  // open must not leave an output file behind.
  for (const char* command : {"verify", "open"}) {
    std::vector<std::string> args{command, container_};
    if (std::string(command) == "open") args.push_back(dir_.file("out.lua"));
    RunResult r = seal_tool(args);
    EXPECT_EQ(r.exit_status, 1) << GetParam().what;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << GetParam().what << ": " << r.out;
  }
  EXPECT_FALSE(file_exists(dir_.file("out.lua")));
}

INSTANTIATE_TEST_SUITE_P(Files, SealToolDamageTest, ::testing::ValuesIn(kDamages));

TEST_F(SealToolTest, UsageErrors) {
  // Exit 2 marks a usage error: no command, a --luav of five hex digits, or verify without a file.
  // A missing input file is a runtime failure instead, with exit 1 and "cannot open".
  EXPECT_EQ(seal_tool({}).exit_status, 2);
  EXPECT_EQ(seal_tool({"seal", "--luav", "12345", dir_.file("init.lua"), container_}).exit_status,
            2);
  EXPECT_EQ(seal_tool({"verify"}).exit_status, 2);
  RunResult r = seal_tool({"seal", dir_.file("missing.lua"), container_});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.out.find("cannot open"), std::string::npos);
}

}  // namespace
