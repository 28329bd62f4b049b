#include "host/lua_engine.h"
#include "modules/crypto/crypto_module.h"
#include "modules/sys/base_modules.h"

// The native c.* modules, registered in this order; each module's own
// registration function puts its opener into package.loaded (no global).
// Order: base_modules_register ("c.kernel", "c.regex", "c.sys",
// "c.thread", "c.time"), then "c.crypto", "c.ssl", "c.mnf", "c.arch",
// "c.socket". A module is added here when it is built.
namespace {

using ModuleRegister = void (*)(lua_State*);

const ModuleRegister kNativeModules[] = {
    base_modules_register,
    crypto_module_register,
};

}  // namespace

void native_modules_register(lua_State* L) {
  for (ModuleRegister reg : kNativeModules)
    if (reg != nullptr) reg(L);
}
