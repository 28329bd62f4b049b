#pragma once

// Turns one to three command-line words into a command message (a heap
// string the caller frees). nullptr on failure, with the usage text,
// "malloc failed", "failed to json parse" or "failed to PrintUnformatted"
// in *errmsg; a single word beginning with "[" fails without a text.
char* scli_build_message(int nwords, char** words, char** errmsg);

// The text shown when the number of words is not one to three.
extern const char kScliUsage[];
