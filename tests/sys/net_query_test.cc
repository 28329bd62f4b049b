// Interface queries against veth interfaces with known addresses, inside a
// network namespace that the test creates on a thread of its own (a
// namespace entered with unshare belongs to the calling thread, and the
// commands and threads it starts inherit it).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "modules/sys/net_query.h"
#include "tests/support/temp_dir.h"
#include "tests/sys/lua_test_state.h"

namespace {

const char kSetup[] =
    "ip link set lo up && "
    "ip link add vq0 type veth peer name vq1 && "
    "ip link set vq0 address 02:11:22:33:44:55 && "
    "ip addr add 10.20.30.40/20 dev vq0 && "
    "ip link add abcdefghijklmno type veth peer name vq15 && "
    "ip addr add 192.168.7.1/24 dev abcdefghijklmno";

// Runs `body` on a thread inside a fresh network namespace set up with
// kSetup. Returns false (with `why`) when the namespace cannot be made.
bool in_test_namespace(const std::function<void()>& body, std::string* why) {
  bool ready = false;
  std::thread worker([&] {
    if (unshare(CLONE_NEWNET) != 0) {
      *why = std::string("unshare: ") + strerror(errno);
      return;
    }
    if (system(kSetup) != 0) {
      *why = "ip commands failed";
      return;
    }
    ready = true;
    body();
  });
  worker.join();
  return ready;
}

#define RUN_IN_NAMESPACE(...)                                      \
  do {                                                             \
    std::string why;                                               \
    if (!in_test_namespace(__VA_ARGS__, &why)) GTEST_SKIP() << why; \
  } while (0)

std::string dotted(uint32_t addr) {
  char text[INET_ADDRSTRLEN];
  in_addr in{addr};
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

TEST(NetQuery, AddressNetmaskMacAndIndexOfAKnownInterface) {
  RUN_IN_NAMESPACE([] {
    uint32_t addr = 0, mask = 0;
    ASSERT_EQ(net_get_ipmask("vq0", &addr, &mask), 0);
    EXPECT_EQ(dotted(addr), "10.20.30.40");
    EXPECT_EQ(dotted(mask), "255.255.240.0");

    unsigned char mac[6];
    ASSERT_EQ(net_get_mac("vq0", mac), 0);
    const unsigned char expected[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(memcmp(mac, expected, 6), 0);

    int index = 0;
    ASSERT_EQ(net_get_ifindex("vq0", &index), 0);
    EXPECT_EQ(static_cast<unsigned>(index), if_nametoindex("vq0"));
  });
}

TEST(NetQuery, FailuresAndTheAddresslessInterface) {
  RUN_IN_NAMESPACE([] {
    uint32_t addr = 7, mask = 7;
    unsigned char mac[6];
    int index = 0;
    EXPECT_EQ(net_get_ipmask("nosuch0", &addr, &mask), -1);
    EXPECT_EQ(net_get_mac("nosuch0", mac), -1);
    EXPECT_EQ(net_get_ifindex("nosuch0", &index), -1);
    // vq1 exists but has no IPv4 address: the netmask request decides.
    EXPECT_EQ(net_get_ipmask("vq1", &addr, &mask), -1);
    EXPECT_EQ(net_get_mac("vq1", mac), 0);
  });
}

TEST(NetQuery, LongNamesAreQueriedByTheirFirstFifteenCharacters) {
  RUN_IN_NAMESPACE([] {
    int index = 0;
    ASSERT_EQ(net_get_ifindex("abcdefghijklmnop", &index), 0);  // 16 characters
    EXPECT_EQ(static_cast<unsigned>(index), if_nametoindex("abcdefghijklmno"));
    uint32_t addr = 0, mask = 0;
    ASSERT_EQ(net_get_ipmask("abcdefghijklmnoXYZ", &addr, &mask), 0);
    EXPECT_EQ(dotted(addr), "192.168.7.1");
  });
}

TEST(NetQuery, LuaFunctions) {
  RUN_IN_NAMESPACE([] {
    TempDir dir;
    LogCapture log(dir.file("log"));
    LuaTestState lua;
    std::string index = std::to_string(if_nametoindex("vq0"));
    EXPECT_EQ(lua.run(R"(
      local sys = require("c.sys")
      local function n(...) return select("#", ...) end
      local ip, mask = sys.get_ipmask("vq0")
      assert(ip == "10.20.30.40" and mask == "255.255.240.0", tostring(ip) .. " " .. tostring(mask))
      assert(sys.get_mac("vq0") == "\2\17\34\51\68\85")
      assert(sys.get_ifindex("vq0") == )" + index + R"()
      assert(math.type(sys.get_ifindex("lo")) == "integer")
      assert(select(1, sys.get_ipmask("lo")) == "127.0.0.1")
      assert(n(sys.get_ipmask("nosuch0")) == 0)
      assert(n(sys.get_mac("nosuch0")) == 0)
      assert(n(sys.get_ifindex("nosuch0")) == 0)
      assert(not pcall(sys.get_mac, nil))
    )"), "");
    EXPECT_EQ(log.count("[error][lsys_getmac]: failed to get mac from nosuch0"), 1) << log.text();
  });
}

// Each thread converts its own results: two interfaces queried at once
// from several engines never see each other's text.
TEST(NetQuery, DottedQuadsFromConcurrentEnginesStayApart) {
  RUN_IN_NAMESPACE([] {
    std::vector<std::thread> threads;
    std::vector<std::string> errors(8);
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([i, &errors] {
        LuaTestState lua;
        const char* code = i % 2 == 0 ? R"(
          for _ = 1, 2000 do
            local ip, mask = require("c.sys").get_ipmask("vq0")
            assert(ip == "10.20.30.40" and mask == "255.255.240.0", ip .. " " .. mask)
          end)"
                                      : R"(
          for _ = 1, 2000 do
            local ip, mask = require("c.sys").get_ipmask("abcdefghijklmno")
            assert(ip == "192.168.7.1" and mask == "255.255.255.0", ip .. " " .. mask)
          end)";
        errors[i] = lua.run(code);
      });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& e : errors) EXPECT_EQ(e, "");
  });
}

}  // namespace
