#pragma once

// Command channel client: one request frame to ".__scli" in `dir`, one
// reply frame back. Every call opens and closes its own connection, so it
// may run on any thread at any time.
//
// 0 on success, -1 on failure. On success the reply (a NUL-terminated heap
// string) goes to *reply when `reply` is given, else it is freed. On
// failure at most one heap error text goes to *errmsg when given. The
// caller frees both with free().
int scli_request(const char* dir, int nwords, char** words, char** reply, char** errmsg);
