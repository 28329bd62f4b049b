/*
 * Turns a script into a sealed container file and back, reporting each failure on stderr.
 * seal_command reads the whole script, refuses an empty one, has container_seal build the
 * container from the luav and key field bytes, and writes it out. open_command and verify_command
 * both go through unseal_file, which reads the file, checks its shape (length, magic, then the
 * length fields) and unseals the payload after the header. open writes the unsealed chunk, while
 * verify only reads the header back to print its fields. Each command returns 0 on success and 1
 * on failure.
 */
#include "tools/seal/seal_commands.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/container_seal.h"
#include "host/sealed_container.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An empty file yields true with an empty vector. seal_command rejects that case itself.
bool read_whole_file(const std::string& path, Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "%s: cannot open for reading\n", path.c_str());
    return false;
  }
  // Reading through streambuf iterators on a binary stream keeps every byte, including whitespace.
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only bad() signals a real read error. Reaching end of file is the normal way the copy stops.
  if (in.bad()) {
    fprintf(stderr, "%s: read error\n", path.c_str());
    return false;
  }
  return true;
}

// trunc replaces any existing file. Closing before the check makes write errors that appear when
// the buffer is flushed show up in the stream state.
bool write_whole_file(const std::string& path, const unsigned char* bytes, size_t len) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(len));
  out.close();
  if (!out) {
    fprintf(stderr, "%s: cannot write\n", path.c_str());
    return false;
  }
  return true;
}

// Eight hex digits plus the terminator need nine chars. The bytes are printed in array order.
std::string hex4(const unsigned char b[4]) {
  char text[9];
  snprintf(text, sizeof(text), "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
  return text;
}

// Explains why a file is not a container this tool can open. The magic is
// looked at first here, so that a plain file is called plain even when its
// first bytes happen to fit the length fields.
bool explain_shape(const std::string& path, const Bytes& file) {
  // container_header_read reads a full header from the data, so a shorter file must be turned away
  // first.
  if (file.size() < CONTAINER_HEADER_SIZE) {
    fprintf(stderr, "%s: not a sealed container (%zu bytes, shorter than the 24-byte header)\n",
            path.c_str(), file.size());
    return false;
  }
  ContainerHeader h = container_header_read(file.data());
  if (h.magic != CONTAINER_MAGIC) {
    fprintf(stderr, "%s: not a sealed container (no container magic)\n", path.c_str());
    return false;
  }
  switch (container_shape(file.data(), file.size())) {
    case ContainerShape::kSealed:
      return true;
    // A size mismatch is called truncated when the header announces more bytes than the file has,
    // and damaged when it announces fewer.
    case ContainerShape::kSizeMismatch:
      if (h.total_len > file.size())
        fprintf(stderr, "%s: truncated: the header announces %u bytes, the file has %zu\n",
                path.c_str(), h.total_len, file.size());
      else
        fprintf(stderr, "%s: damaged: the header announces %u bytes, the file has %zu\n",
                path.c_str(), h.total_len, file.size());
      return false;
    // Every other shape is reported as a packed length that does not fit in the file.
    default:
      fprintf(stderr, "%s: damaged: packed length %u does not fit in the file\n", path.c_str(),
              h.packed_len);
      return false;
  }
}

// Maps each unseal status to a message naming the path. A wrong key and a damaged payload cannot
// be told apart here, so both share one message.
bool explain_unseal(const std::string& path, UnsealStatus status, size_t payload_len) {
  switch (status) {
    case UnsealStatus::kOk:
      return true;
    case UnsealStatus::kPayloadNotBlocks:
      fprintf(stderr, "%s: damaged: the payload (%zu bytes) is not made of 16-byte blocks\n",
              path.c_str(), payload_len);
      return false;
    case UnsealStatus::kNoStream:
      fprintf(stderr,
              "%s: does not open: wrong key (sealed with other built-in key bytes) "
              "or damaged payload\n",
              path.c_str());
      return false;
    case UnsealStatus::kShortStream:
      fprintf(stderr, "%s: damaged: the script is shorter than the header announces\n",
              path.c_str());
      return false;
  }
  // Reached only if status holds a value outside the listed enumerators.
  return false;
}

// Reads and unseals a container, explaining any failure on stderr.
bool unseal_file(const std::string& path, Bytes* file, HeapBytes* chunk, size_t* chunk_len) {
  if (!read_whole_file(path, file) || !explain_shape(path, *file)) return false;
  // explain_shape has already required at least CONTAINER_HEADER_SIZE bytes, so this subtraction
  // does not wrap.
  size_t payload_len = file->size() - CONTAINER_HEADER_SIZE;
  // The header bytes at the start of the file and the payload that follows are passed separately.
  // chunk receives the unsealed script and chunk_len its length.
  UnsealStatus status = container_unseal(file->data(), file->data() + CONTAINER_HEADER_SIZE,
                                         payload_len, chunk, chunk_len);
  return explain_unseal(path, status, payload_len);
}

}  // namespace

int seal_command(const std::string& input, const std::string& output,
                 const unsigned char luav[4], const unsigned char key_field[4]) {
  Bytes script;
  if (!read_whole_file(input, &script)) return 1;
  // An empty script is refused before sealing, since its container would never open.
  if (script.empty()) {
    fprintf(stderr, "%s: empty script; an empty container never opens\n", input.c_str());
    return 1;
  }
  Bytes container;
  // The only container_seal failure reported here is too large.
  if (!container_seal(script.data(), script.size(), luav, key_field, &container)) {
    fprintf(stderr, "%s: cannot seal (too large)\n", input.c_str());
    return 1;
  }
  if (!write_whole_file(output, container.data(), container.size())) return 1;
  // Reports the script size, the container size and the luav bytes as eight hex digits.
  printf("%s: sealed %zu bytes into %zu, luav %s\n", output.c_str(), script.size(),
         container.size(), hex4(luav).c_str());
  return 0;
}

int open_command(const std::string& container, const std::string& output) {
  Bytes file;
  HeapBytes chunk;
  size_t chunk_len = 0;
  // file keeps the container bytes, while chunk owns the unsealed script that is written out.
  if (!unseal_file(container, &file, &chunk, &chunk_len)) return 1;
  if (!write_whole_file(output, chunk.get(), chunk_len)) return 1;
  printf("%s: %zu bytes of script written to %s\n", container.c_str(), chunk_len,
         output.c_str());
  return 0;
}

// The script is unsealed only to prove that it opens and is then dropped. The printed fields are
// read again from the file's header.
int verify_command(const std::string& container) {
  Bytes file;
  HeapBytes chunk;
  size_t chunk_len = 0;
  if (!unseal_file(container, &file, &chunk, &chunk_len)) return 1;
  ContainerHeader h = container_header_read(file.data());
  printf("%s: sealed container, opens: luav %s, key field %s, %u bytes packed, %u bytes of script\n",
         container.c_str(), hex4(h.luav).c_str(), hex4(h.key_field).c_str(), h.packed_len,
         h.plain_len);
  return 0;
}
