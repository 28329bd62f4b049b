#pragma once
#include <cstdlib>
#include <memory>

// A malloc'ed byte buffer. The buffer operations hand their results over in
// this form so that callers can grow them with realloc or pass them on.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using HeapBytes = std::unique_ptr<unsigned char[], FreeDeleter>;
