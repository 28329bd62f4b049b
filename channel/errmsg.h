#pragma once
#include <cstddef>

// Error texts of the channel client. A failing operation hands at most one
// heap text to the caller through an optional out-pointer; the caller frees
// it with free(). An empty text is never handed out.

// Stores a heap copy of `text` in *errmsg when errmsg is given and the text
// is not empty. Every failure path reports once, so nothing is overwritten.
void set_errmsg(char** errmsg, const char* text);

// Formats into a 300-byte buffer (longer texts are cut), then set_errmsg.
void set_errmsg_format(char** errmsg, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The system's text for an error number, safe to call from any thread.
const char* errno_text(int err, char* buf, size_t len);
