/*
 * Builds the Lua global table CENUM from a fixed list of name and value pairs, so the agent script
 * reads exit codes, protocol action numbers and build switches by name instead of literal numbers.
 */
#include "host/lua_engine.h"

#include <cstdint>

extern "C" {
#include <lauxlib.h>
}

namespace {

// One CENUM entry: the key the value is stored under in the Lua table.
struct CenumRow {
  const char* name;
  int32_t value;
};

// Exit codes, protocol constants the agent interprets, and build switches.
const CenumRow kCenum[] = {
    {"APP_RETCODE_NORMAL", 128},
    {"APP_RETCODE_ERROR", 129},
    {"APP_RETCODE_UPDATE", 130},
    {"APP_RETCODE_UPDATE_LUA", 131},
    {"APP_RETCODE_UPDATE_SIG", 132},
    {"APP_RETCODE_RESTORE", 160},
    {"APP_RETCODE_MEMORY_OVERLIMIT", 180},
    {"COMM_BUSINESS_SN", 1},
    {"COMM_BUSINESS_OUI", 4},
    {"COMM_BUSINESS_IPv4_MAC", 7},
    {"COMM_BUSINESS_PPPOE_ACCOUNT", 8},
    {"COMM_ACTION_UPLOAD", 2},
    {"COMM_ACTION_RESULT_OK", 0x100},
    {"COMM_ACTION_RESULT_FAIL", 0x101},
    {"COMM_ACTION_RESULT_CKEY_ERROR", 0x102},
    {"COMM_ACTION_CKEY_GET", 0xff},
    {"COMM_ACTION_COMMON_HEART", 0x200},
    {"COMM_ACTION_GZIP_ACTION", 0xffff},
    {"COMM_ACTION_DEVOPS_DPI_INIT", 0xf001},
    {"COMM_ACTION_DEVOPS_DPI_HEART", 0xf002},
    {"COMM_ACTION_DEVOPS_DPI_RESULT", 0xf003},
    {"COMM_ACTION_DEVOPS_DPI_DATA", 0xf004},
    {"COMM_ACTION_DEVOPS_DPI_REQUEST", 0xf005},
    {"COMM_ACTION_DEVOPS_DPI_SIGCOLLECT", 0xf006},
    {"COMM_ACTION_DEVOPS_DPI_ROUTE", 0xf007},
    {"COMM_ACTION_DEVOPS_DPI_SIGCOLLECTLIST", 0xf008},
    {"COMM_ACTION_DEVOPS_DPI_SIGCOLLECT_UPDATE", 0xf009},
    {"COMM_ACTION_UPLOAD_JSON", 15},
    {"COMM_ACTION_UPLOAD_MULTI_JSON", 31},
    {"USERSPACE_ENGINE", 1},
    {"PCAP_SUPPORT_READ_PACKET_TIMEOUT", 1},
    {"PSCAN_USE_FLASH_STORE", 1},
};
// Adding or dropping a row fails the build until this count is changed to match.
static_assert(sizeof(kCenum) / sizeof(kCenum[0]) == 32, "CENUM has 32 rows");

}  // namespace

void cenum_register(lua_State* L) {
  lua_newtable(L);
  for (const CenumRow& row : kCenum) {
    // Each value is pushed, then lua_setfield pops it into the new table at index -2, leaving only
    // the table; lua_setglobal then pops that too, so the stack ends as it began.
    lua_pushinteger(L, row.value);
    lua_setfield(L, -2, row.name);
  }
  lua_setglobal(L, "CENUM");
}
