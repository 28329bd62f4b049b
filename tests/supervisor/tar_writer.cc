/*
 * Builds the whole tar stream in memory and gzips it in one write. Each member may first get a pax
 * 'x' record for its path. It may then get a GNU 'L' long-name record, after which its own header
 * keeps only the first 99 characters of the name. Then come its ustar header and its content
 * padded to 512 bytes, and two zero blocks end the archive.
 */
#include "tests/supervisor/tar_writer.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

// The checksum field is filled with spaces while all 512 bytes are summed, then six octal digits
// and a NUL are written over it, leaving the last byte a space.
std::string header(const std::string& name, char type, size_t size, const std::string& link, unsigned mode) {
  std::string h(512, '\0');
  memcpy(&h[0], name.data(), std::min<size_t>(name.size(), 100));
  snprintf(&h[100], 8, "%07o", mode);
  snprintf(&h[108], 8, "%07o", 0);
  snprintf(&h[116], 8, "%07o", 0);
  snprintf(&h[124], 12, "%011zo", size);
  snprintf(&h[136], 12, "%011o", 0);
  h[156] = type;
  memcpy(&h[157], link.data(), std::min<size_t>(link.size(), 100));
  memcpy(&h[257], "ustar\0" "00", 8);
  memset(&h[148], ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  snprintf(&h[148], 8, "%06o", sum);
  return h;
}

std::string padded(const std::string& data) {
  std::string out = data;
  out.resize((data.size() + 511) / 512 * 512, '\0');
  return out;
}

// A record's length counts its own decimal digits, so len grows until it fits; e.g. "
// path=../escape\n" is 16 bytes, 17 fails (2+16=18), 18 fits.
std::string pax_record(const std::string& key, const std::string& value) {
  std::string body = " " + key + "=" + value + "\n";
  size_t len = body.size() + 1;
  while (std::to_string(len).size() + body.size() != len) ++len;
  return std::to_string(len) + body;
}

}  // namespace

void write_tarball(const std::string& path, const std::vector<TarMember>& members) {
  std::string tar;
  for (const auto& m : members) {
    if (!m.pax_path.empty()) {
      std::string rec = pax_record("path", m.pax_path);
      tar += header("PaxHeaders/x", 'x', rec.size(), "", 0644) + padded(rec);
    }
    std::string name = m.name;
    if (m.long_name) {
      tar += header("././@LongLink", 'L', name.size() + 1, "", 0644) + padded(name + '\0');
      name = name.substr(0, 99);
    }
    tar += header(name, m.type, m.content.size(), m.link, m.mode) + padded(m.content);
  }
  tar += std::string(1024, '\0');
  gzFile gz = gzopen(path.c_str(), "wb");
  gzwrite(gz, tar.data(), static_cast<unsigned>(tar.size()));
  gzclose(gz);
}
