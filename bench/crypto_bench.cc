// c.crypto from Lua beside the raw mbed TLS / zlib call in C++, on 256 bytes
// and 1 MiB. At 1 MiB the module should reach 0.9 of the raw throughput;
// gunzip without a size should take at most 1.5 times as long as with it
// on a stream that expands more than 100-fold.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <mbedtls/aes.h>
#include <mbedtls/gcm.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <zlib.h>

#include "modules/crypto/crypto_module.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

using Clock = std::chrono::steady_clock;
// Only the first 16 bytes of each array are used, as the AES-128 key and the CBC IV; the trailing
// NUL is never read.
const unsigned char kKey[] = "0123456789abcdef";
const unsigned char kIv[] = "63847502CDCDCDCD";

// Seconds per call over one round of at least 0.05 s.
double seconds_per_call(const std::function<void()>& call) {
  // At least one call is always made, so n is never zero. For example, a call of 0.02 s runs three
  // times, elapsed ends near 0.06 s, and 0.02 is returned.
  long n = 0;
  auto start = Clock::now();
  double elapsed = 0;
  do {
    call();
    ++n;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 0.05);
  return elapsed / n;
}

// The two sides run in alternating rounds and the fastest round of each
// counts, so that load from other processes does not favour either side.
void best_of_rounds(const std::function<void()>& a, const std::function<void()>& b,
                    double* a_best, double* b_best) {
  // One untimed call of each side first, so first-use costs fall outside the rounds.
  a();
  b();
  *a_best = *b_best = 1e9;
  for (int round = 0; round < 7; ++round) {
    *a_best = std::min(*a_best, seconds_per_call(a));
    *b_best = std::min(*b_best, seconds_per_call(b));
  }
}

// Repetitive numbered lines give input that compresses well; resize cuts the last line so the
// result is exactly n bytes.
std::string text_data(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i * 7919 % 100003) + " of text\n";
  s.resize(n);
  return s;
}

// Incompressible bytes from a shift-xor generator with a fixed seed, so every run hashes and
// encrypts the same data.
std::string noise_data(size_t n) {
  std::string s(n, '\0');
  unsigned x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Window bits 15 give a zlib-wrapped stream and 31 a gzip-wrapped one; the output is sized by
// deflateBound, so one Z_FINISH call completes the stream.
std::string deflate_with(const std::string& in, int window_bits) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, in.size()), '\0');
  zs.next_in = (Bytef*)in.data();
  zs.avail_in = (uInt)in.size();
  zs.next_out = (Bytef*)&out[0];
  zs.avail_out = (uInt)out.size();
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Inflates in one call into the caller's buffer and returns the bytes written; the buffer must
// already be large enough for the whole output.
size_t inflate_with(const std::string& in, int window_bits, std::vector<unsigned char>& out) {
  z_stream zs{};
  inflateInit2(&zs, window_bits);
  zs.next_in = (Bytef*)in.data();
  zs.avail_in = (uInt)in.size();
  zs.next_out = out.data();
  zs.avail_out = (uInt)out.size();
  inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  return zs.total_out;
}

class LuaBench {
 public:
  // lua_setglobal pops whatever crypto_module_register leaves on top of the stack and binds it to
  // the global c used by every expression.
  LuaBench() : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    crypto_module_register(L_);
    lua_setglobal(L_, "c");
    lua_settop(L_, 0);
  }
  ~LuaBench() { lua_close(L_); }

  void set(const char* name, const std::string& bytes) {
    lua_pushlstring(L_, bytes.data(), bytes.size());
    lua_setglobal(L_, name);
  }
  // One call of `expr` from a Lua function; the result is dropped.
  std::function<void()> call(const std::string& expr) {
    // The chunk is compiled once and returns a closure, so the timed call runs only the module
    // call and not the parser.
    std::string code = "return function() local r = " + expr + " end";
    if (luaL_dostring(L_, code.c_str()) != LUA_OK) {
      fprintf(stderr, "%s\n", lua_tostring(L_, -1));
      return [] {};
    }
    // luaL_ref pops the closure into the registry; the returned lambda fetches it by that index on
    // every call.
    int fn = luaL_ref(L_, LUA_REGISTRYINDEX);
    return [this, fn] {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, fn);
      lua_call(L_, 0, 0);
    };
  }
  // Checks that `expr` yields a string (the call succeeded).
  bool works(const std::string& expr) {
    std::string code = "return type(" + expr + ") == 'string'";
    // The stack is cleared afterwards so later calls start from an empty stack.
    bool ok = luaL_dostring(L_, code.c_str()) == LUA_OK && lua_toboolean(L_, -1);
    lua_settop(L_, 0);
    return ok;
  }

 private:
  lua_State* L_;
};

struct Case {
  const char* name;
  const char* expr;                   // the module call from Lua
  std::function<void()> raw;          // the library call in C++
};

bool g_all_met = true;

void report(const char* name, size_t size, double module_s, double raw_s) {
  // Seconds per call, inverted, gives the throughput ratio: raw 1.0 ms against module 1.1 ms gives
  // 0.909, which meets the 0.9 target.
  double ratio = raw_s / module_s;  // module throughput / raw throughput
  // Only the 1 MiB size is held to the target; 256-byte figures are printed for information.
  bool target = size >= (1u << 20);
  if (target && ratio < 0.9) g_all_met = false;
  printf("%-14s %8zu B  module %9.1f MB/s  raw %9.1f MB/s  ratio %.3f%s\n", name, size,
         size / module_s / 1e6, size / raw_s / 1e6, ratio,
         target ? (ratio >= 0.9 ? "  (>= 0.90 ok)" : "  (< 0.90 MISSED)") : "");
}

void run_size(LuaBench& lua, size_t size) {
  // Shared by every raw case as the output buffer; 2·size + 1024 bytes (1536 for 256) leaves room
  // for compressed and inflated output.
  static std::vector<unsigned char> out;
  out.assign(size * 2 + 1024, 0);
  std::string data = noise_data(size);
  std::string text = text_data(size);
  std::string zl = deflate_with(text, 15);
  std::string gz = deflate_with(text, 31);
  lua.set("data", data);
  lua.set("key", std::string((const char*)kKey, 16));
  lua.set("text", text);
  lua.set("zl", zl);
  lua.set("gz", gz);
  // These two values match the literal IV and AAD that the raw GCM call passes, so both sides do
  // the same work.
  lua.set("iv", "twelve bytes");
  lua.set("aad", "header");
  lua.set("size", std::to_string(size));
  const unsigned char* in = (const unsigned char*)data.data();

  auto ecb = [&](int mode) {
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    if (mode == MBEDTLS_AES_ENCRYPT)
      mbedtls_aes_setkey_enc(&aes, kKey, 128);
    else
      mbedtls_aes_setkey_dec(&aes, kKey, 128);
    // ECB works on 16-byte blocks; both sizes used are multiples of 16, so no partial block is
    // left.
    for (size_t off = 0; off < size; off += 16) mbedtls_aes_crypt_ecb(&aes, mode, in + off, out.data() + off);
    mbedtls_aes_free(&aes);
  };
  auto cbc = [&](int mode) {
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    if (mode == MBEDTLS_AES_ENCRYPT)
      mbedtls_aes_setkey_enc(&aes, kKey, 128);
    else
      mbedtls_aes_setkey_dec(&aes, kKey, 128);
    unsigned char iv[16];
    // mbedtls_aes_crypt_cbc updates the IV in place, so it is reset from kIv on every call.
    memcpy(iv, kIv, 16);
    mbedtls_aes_crypt_cbc(&aes, mode, size, iv, in, out.data());
    mbedtls_aes_free(&aes);
  };
  const std::vector<Case> cases = {
      {"encrypt ecb", "c.encrypt(data, key, 'ecb')", [&] { ecb(MBEDTLS_AES_ENCRYPT); }},
      {"decrypt ecb", "c.decrypt(data, key, 'ecb')", [&] { ecb(MBEDTLS_AES_DECRYPT); }},
      {"encrypt cbc", "c.encrypt(data, key, 'cbc')", [&] { cbc(MBEDTLS_AES_ENCRYPT); }},
      {"decrypt cbc", "c.decrypt(data, key, 'cbc')", [&] { cbc(MBEDTLS_AES_DECRYPT); }},
      {"gcm_encrypt", "c.gcm_encrypt(data, key, iv, aad)",
       [&] {
         mbedtls_gcm_context gcm;
         mbedtls_gcm_init(&gcm);
         mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, kKey, 128);
         unsigned char tag[16];
         mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, size,
                                   (const unsigned char*)"twelve bytes", 12,
                                   (const unsigned char*)"header", 6, in, out.data(), 16, tag);
         mbedtls_gcm_free(&gcm);
       }},
      {"md5", "c.md5(data)", [&] { mbedtls_md5_ret(in, size, out.data()); }},
      {"sha1", "c.sha1(data)", [&] { mbedtls_sha1_ret(in, size, out.data()); }},
      {"hmac SHA256", "c.hmac('SHA256', data, key)",
       [&] {
         mbedtls_md_hmac(mbedtls_md_info_from_string("SHA256"), kKey, 16, in, size, out.data());
       }},
      {"zip", "c.zip(text, #text + 1024)",
       [&] {
         // compress2 reads n as the buffer capacity and writes back the compressed length.
         uLongf n = out.size();
         compress2(out.data(), &n, (const Bytef*)text.data(), text.size(), 9);
       }},
      {"unzip", "c.unzip(zl, #text)", [&] { inflate_with(zl, 15, out); }},
      {"gunzip size", "c.gunzip(gz, #text)", [&] { inflate_with(gz, 31, out); }},
      {"gunzip nosize", "c.gunzip(gz)", [&] { inflate_with(gz, 31, out); }},
  };
  for (const Case& c : cases) {
    // A call that raises an error or returns a non-string is reported and counts as a missed
    // target instead of being timed.
    if (!lua.works(c.expr)) {
      printf("%-14s %8zu B  module call FAILED\n", c.name, size);
      g_all_met = false;
      continue;
    }
    double module, raw;
    best_of_rounds(lua.call(c.expr), c.raw, &module, &raw);
    report(c.name, size, module, raw);
  }
}

// gunzip with and without the size on a stream that expands > 100-fold.
void run_growth(LuaBench& lua) {
  std::string plain;
  // The five-byte pattern repeated up to 4 MiB deflates to a tiny gzip stream, which gives the
  // expansion of more than 100-fold.
  for (size_t i = 0; plain.size() < (4u << 20); ++i) plain += "abcab";
  std::string gz = deflate_with(plain, 31);
  lua.set("big", gz);
  // Only the length of bigsize is used, through #bigsize, as the size hint.
  lua.set("bigsize", plain);
  double with_size, without;
  best_of_rounds(lua.call("c.gunzip(big, #bigsize)"), lua.call("c.gunzip(big)"), &with_size,
                 &without);
  // Above 1.5 the unsized gunzip counts as missing its target.
  double ratio = without / with_size;
  if (ratio > 1.5) g_all_met = false;
  printf("gunzip growth: %zu B -> %zu B (x%.0f)  with size %.2f ms  without %.2f ms  "
         "ratio %.2f%s\n",
         gz.size(), plain.size(), double(plain.size()) / gz.size(), with_size * 1e3,
         without * 1e3, ratio, ratio <= 1.5 ? "  (<= 1.5 ok)" : "  (> 1.5 MISSED)");
}

}  // namespace

int main() {
  LuaBench lua;
  run_size(lua, 256);
  run_size(lua, 1u << 20);
  run_growth(lua);
  printf("%s\n", g_all_met ? "all targets met" : "some targets MISSED");
  // The exit status is 1 when any target was missed or any module call failed.
  return g_all_met ? 0 : 1;
}
