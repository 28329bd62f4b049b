#pragma once

// The boot-check file ".bootchk" in the data path, as the supervisor sees it.

// 1 when the file marks an unpacked program upgrade: a string "version"
// and "plugindata" of integer value 1; otherwise 0.
int bootchk_upgraded();

// Deletes a readable boot-check file and returns 1; 0 when there is none.
int bootchk_clean();

// "../data//.bootchk"
void bootchk_path(char* out, unsigned long size);
