#pragma once

// The "ut" mode: builds an engine from `root_path` and calls the script's
// lcmd_unittest with every argument as a string.
void app_lcmd_unittest(const char* root_path, int argc, char** argv);
