/*
 * Walks a gzip-compressed tar stream one 512-byte header at a time without extracting anything.
 * Each header needs a valid checksum and an octal size. Long-name ('L', 'K') and pax ('x') records
 * are read into a Member, which overrides the names of the next ordinary member only. check_member
 * then checks the final name and link target, and the data area is skipped. The walk succeeds only
 * at an all-zero header; any read, parse or path problem refuses the whole archive.
 */
#include "supervisor/tarball_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

namespace {

constexpr size_t kBlock = 512;
// Long names and extended headers are small; anything bigger is refused
// rather than read into memory.
constexpr unsigned long long kMaxMetaSize = 64 * 1024;

struct GzCloser {
  gzFile file;
  ~GzCloser() {
    if (file != nullptr) gzclose(file);
  }
};

// gzread returns fewer bytes at the end of the stream or -1 on error, and both count as a failure.
bool read_exact(gzFile file, char* buf, size_t len) {
  return gzread(file, buf, static_cast<unsigned>(len)) == static_cast<int>(len);
}

bool skip_bytes(gzFile file, unsigned long long len) {
  char buf[kBlock];
  while (len > 0) {
    size_t n = len < kBlock ? static_cast<size_t>(len) : kBlock;
    if (!read_exact(file, buf, n)) return false;
    len -= n;
  }
  return true;
}

// Rounds up to whole blocks: 1 gives 512, 512 stays 512, 513 gives 1024 and 0 stays 0.
unsigned long long padded(unsigned long long size) { return (size + kBlock - 1) / kBlock * kBlock; }

// An octal header field; false for base-256 or garbage.
bool parse_octal(const char* field, size_t len, unsigned long long* out) {
  *out = 0;
  size_t i = 0;
  while (i < len && field[i] == ' ') ++i;
  // A set high bit marks a base-256 number, which this reader does not take.
  if (i < len && (static_cast<unsigned char>(field[i]) & 0x80)) return false;
  // Example: "0000644 " parses as 6×64 + 4×8 + 4 = 420; the trailing loop then accepts only spaces
  // and NULs.
  for (; i < len && field[i] >= '0' && field[i] <= '7'; ++i) *out = *out * 8 + (field[i] - '0');
  for (; i < len; ++i)
    if (field[i] != ' ' && field[i] != '\0') return false;
  return true;
}

bool checksum_ok(const char* header) {
  unsigned long long stored;
  // The checksum covers every header byte, with its own 8-byte field at 148 counted as spaces.
  if (!parse_octal(header + 148, 8, &stored)) return false;
  unsigned long long sum = 0;
  for (size_t i = 0; i < kBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  return sum == stored;
}

bool all_zero(const char* block) {
  for (size_t i = 0; i < kBlock; ++i)
    if (block[i] != '\0') return false;
  return true;
}

std::string field_text(const char* field, size_t len) { return std::string(field, strnlen(field, len)); }

// A path that resolves below the extraction directory.
bool path_is_contained(const std::string& path) {
  // Each slash-separated part is compared to "..", so "a/../b" and ".." are refused while "a/..b"
  // passes; the `<=` also visits the empty part after a trailing slash.
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

// Values of "path" and "linkpath" in a pax extended header.
bool read_pax(const std::string& data, std::string* path, std::string* link) {
  size_t pos = 0;
  while (pos < data.size()) {
    char* end = nullptr;
    // Each record is "<len> <key>=<value>\n", where len counts the whole record. For "12
    // path=a/b\n", pos 0 and space 2 give the substring at 3 of length 12 − 2 − 2 = 8, which is
    // "path=a/b".
    unsigned long len = strtoul(data.c_str() + pos, &end, 10);
    size_t space = static_cast<size_t>(end - data.c_str());
    if (len == 0 || space >= data.size() || data[space] != ' ' || pos + len > data.size()) return false;
    std::string record = data.substr(space + 1, pos + len - space - 2);  // without the line end
    size_t eq = record.find('=');
    if (eq == std::string::npos) return false;
    std::string key = record.substr(0, eq);
    if (key == "path") *path = record.substr(eq + 1);
    else if (key == "linkpath") *link = record.substr(eq + 1);
    else if (key.compare(0, 10, "GNU.sparse") == 0) return false;
    pos += len;
  }
  return true;
}

struct Member {
  std::string long_name, long_link, pax_path, pax_link;
};

bool refuse(const char* why, const std::string& name) {
  printf("unsafe upgrade package: %s %s\n", why, name.c_str());
  return false;
}

// Checks one ordinary member header, with any long name or extended
// header that came before it.
bool check_member(const char* header, char type, const Member& meta) {
  std::string name = field_text(header, 100);
  // A ustar header may split a long name into a 155-byte prefix and the name field.
  if (memcmp(header + 257, "ustar\0", 6) == 0 && header[345] != '\0')
    name = field_text(header + 345, 155) + "/" + name;
  // Precedence: pax path over GNU long name over the header fields, and the same for the link.
  if (!meta.long_name.empty()) name = meta.long_name;
  if (!meta.pax_path.empty()) name = meta.pax_path;
  std::string link = field_text(header + 157, 100);
  if (!meta.long_link.empty()) link = meta.long_link;
  if (!meta.pax_link.empty()) link = meta.pax_link;

  if (!path_is_contained(name)) return refuse("member outside the data path:", name);
  switch (type) {
    // Regular ('0', NUL), contiguous ('7') and directory ('5') members only need a contained name;
    // hard ('1') and symbolic ('2') links also need a contained target.
    case '0': case '\0': case '7': case '5':
      return true;
    case '1': case '2':
      if (!path_is_contained(link)) return refuse("link pointing outside the data path:", name);
      return true;
    default:
      return refuse("member of unsupported type:", name);
  }
}

bool read_meta(gzFile file, unsigned long long size, std::string* out) {
  // Checked before allocating, so a huge size field cannot make the buffer large.
  if (size > kMaxMetaSize) return false;
  std::string data(static_cast<size_t>(padded(size)), '\0');
  if (!data.empty() && !read_exact(file, &data[0], data.size())) return false;
  data.resize(static_cast<size_t>(size));
  *out = data;
  return true;
}

}  // namespace

bool tarball_is_contained(const char* path) {
  GzCloser gz{gzopen(path, "rb")};
  if (gz.file == nullptr) return refuse("cannot be read:", path);
  Member meta;
  char header[kBlock];
  for (;;) {
    if (!read_exact(gz.file, header, kBlock)) return refuse("archive is truncated:", path);
    // A single zero block ends the walk as success.
    if (all_zero(header)) return true;
    unsigned long long size;
    if (!checksum_ok(header) || !parse_octal(header + 124, 12, &size))
      return refuse("archive has a damaged header:", path);
    char type = header[156];
    std::string data;
    if (type == 'L' || type == 'K' || type == 'x') {
      if (!read_meta(gz.file, size, &data)) return refuse("archive has a damaged header:", path);
      if (type == 'L') meta.long_name = field_text(data.c_str(), data.size());
      if (type == 'K') meta.long_link = field_text(data.c_str(), data.size());
      if (type == 'x' && !read_pax(data, &meta.pax_path, &meta.pax_link))
        return refuse("archive has an unsupported extended header:", path);
      continue;
    }
    if (!check_member(header, type, meta)) return false;
    // Long names and pax values apply to one member only.
    meta = Member();
    // Tar programs disagree on whether a directory or link skips a data
    // area; one with data is refused so that no member hides in it.
    bool has_data = type == '0' || type == '\0' || type == '7';
    if (!has_data && size != 0) return refuse("archive has a damaged header:", path);
    if (!skip_bytes(gz.file, padded(size))) return refuse("archive is truncated:", path);
  }
}
