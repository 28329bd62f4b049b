#pragma once
// Writes gzip-compressed tar archives member by member, including shapes
// that a careful tar program would never produce.
#include <string>
#include <utility>
#include <vector>

struct TarMember {
  TarMember(std::string n, char t = '0', std::string c = "", std::string l = "")
      : name(std::move(n)), type(t), content(std::move(c)), link(std::move(l)) {}
  std::string name;
  char type = '0';          // '0' file, '5' directory, '1' hard link, '2' symlink, ...
  std::string content;      // data of a regular file
  std::string link;         // target of a link
  std::string pax_path;     // when set, a pax header giving this path comes first
  bool long_name = false;   // when set, the name goes in a GNU long-name record
  unsigned mode = 0755;
};

void write_tarball(const std::string& path, const std::vector<TarMember>& members);
