#pragma once
#include <string>
#include <vector>

// Request words as the C interface wants them (char**), kept alive by the
// strings they point into.
class Words {
 public:
  explicit Words(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto& w : words_) ptrs_.push_back(&w[0]);
    ptrs_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words_.size()); }
  char** argv() { return ptrs_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// The text shown for a wrong number of words, spelled out here on purpose.
inline const char* expected_usage() {
  return "usage is following:\n\n1. ./CLI_client '{}'\n    all is in one json\n2. ./CLI_client help "
         "[subtype action]\n    help usage\n       only help, means all brief help\n       help and "
         "subtype, means subtype help\n       help and subtype and action, means action help for such "
         "subtype\n3. ./CLI_client subtype[:type] action ['{}']\n   args will be expanded to '{type = "
         "type, subtype = subtype, action = action, ...}'\n   last parameter can be empty if action need "
         "not any parameter\n";
}
