#pragma once

// Reads the gzip-compressed tar archive at `path` and tells whether every
// member would land inside the directory it is extracted into: relative
// names without "..", only regular files, directories and links whose
// targets are relative without "..". Any header this reader cannot vouch
// for (bad checksum, devices, sparse or global headers, truncation) makes
// the whole archive unsafe. Prints the reason when it is not.
bool tarball_is_contained(const char* path);
