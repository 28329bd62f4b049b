// The command message built from the words, as it arrives at a real
// listener: the exact bytes of the frame, length field included.
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include "channel/scli.h"
#include "tests/channel/frame_server.h"
#include "tests/channel/words.h"
#include "tests/support/temp_dir.h"

namespace {

// `expected` is the payload only; the test adds the length field through frame().
struct MessageCase {
  const char* name;
  std::vector<std::string> words;
  std::string expected;  // the request payload
};

// Sends the words and returns every byte the listener received.
std::string received_bytes(std::vector<std::string> words) {
  TempDir dir;
  std::string received;
  std::mutex mu;
  // Runs on the server thread: it reads one frame and answers "{}" so the client can finish, then
  // reads to the end to catch any bytes sent after the frame.
  FrameServer server(dir.file(".__scli"), [&](int fd) {
    std::string payload;
    bool ok = read_frame(fd, &payload);
    write_all(fd, frame("{}"));
    std::string rest = read_to_end(fd);
    std::lock_guard<std::mutex> lock(mu);
    // Stays empty when no whole frame arrived, which makes the comparison fail.
    if (ok) received = frame(payload) + rest;
  });
  Words w(std::move(words));
  char* reply = nullptr;
  char* err = nullptr;
  // A failure prints the client's error text next to the mismatch.
  int rc = scli_request(dir.path().c_str(), w.count(), w.argv(), &reply, &err);
  EXPECT_EQ(rc, 0) << (err ? err : "");
  free(reply);
  free(err);
  // Joined before `received` is read, so the handler has finished writing it.
  server.join();
  std::lock_guard<std::mutex> lock(mu);
  return received;
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

// 300 characters, past the 255-byte cut the simple message forms apply.
const std::string kLongWord = repeat('x', 300);
// About 1000 bytes, to show that an object word is sent whole.
const std::string kLongObject = "{\"data\":\"" + repeat('y', 1000) + "\"}";

// Without a JSON third word the client builds text itself: words are neither escaped nor split,
// and the result is cut to 255 bytes even mid-word. With one, the object is parsed and printed
// again compactly (1.50 becomes 1.5), "subtype" then "action" are appended even when already
// present, trailing text is dropped, and a non-object such as an array just gets the two words
// appended.
const MessageCase kCases[] = {
    {"HelpAlone", {"help"}, R"({"action":"help"})"},
    {"HelpSubtype", {"help", "sys"}, R"({"action":"help", "subtype":"sys"})"},
    {"HelpSubtypeName", {"help", "sys", "show"}, R"({"action":"help", "subtype":"sys", "name":"show"})"},
    {"HelpIsCaseSensitive", {"Help"}, R"({"action":"Help"})"},
    {"OneWordAction", {"show"}, R"({"action":"show"})"},
    {"ObjectWordUnchangedEvenIfInvalid", {"{not json"}, "{not json"},
    {"LongObjectWordUnchanged", {kLongObject}, kLongObject},
    {"SubtypeActionKeyOrder", {"sys", "show"}, R"({"action":"show", "subtype":"sys"})"},
    {"SubtypeWithTypeNotSplit", {"sys:wan", "show"}, R"({"action":"show", "subtype":"sys:wan"})"},
    {"WordsNotEscaped", {"a\"b", "x"}, R"({"action":"x", "subtype":"a"b"})"},
    {"LongWordCutAt255", {"sys", kLongWord}, ("{\"action\":\"" + kLongWord).substr(0, 255)},
    {"LongHelpWordCutAt255", {"help", kLongWord}, ("{\"action\":\"help\", \"subtype\":\"" + kLongWord).substr(0, 255)},
    {"MergeAppendsSubtypeThenAction", {"sys", "set", R"({"level": 2, "v": 1.50})"},
     R"({"level":2,"v":1.5,"subtype":"sys","action":"set"})"},
    {"MergeKeepsExistingKeys", {"sys", "set", R"({"action":"old","subtype":"x"})"},
     R"({"action":"old","subtype":"x","subtype":"sys","action":"set"})"},
    {"MergeIgnoresTrailingText", {"sys", "set", R"({"a":1} trailing)"}, R"({"a":1,"subtype":"sys","action":"set"})"},
    {"MergeWordsNotCut", {"sys", kLongWord, "{}"}, "{\"subtype\":\"sys\",\"action\":\"" + kLongWord + "\"}"},
    {"MergeNonObjectNotChecked", {"sys", "set", "[1]"}, R"([1,"sys","set"])"},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageForms : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageForms, ArrivesAsOneExactFrame) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(received_bytes(c.words), frame(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Words, MessageForms, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// The payload {"action":"help"} is 1 + 8 + 1 + 6 + 1 = 17 bytes; with the 4-byte length field the
// frame is 21 bytes.
TEST(MessageFrame, HelpIsSeventeenBytesBehindLengthSeventeen) {
  std::string bytes = received_bytes({"help"});
  ASSERT_EQ(bytes.size(), 21u);
  uint32_t length;
  memcpy(&length, bytes.data(), 4);
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(bytes.substr(4), "{\"action\":\"help\"}");
}

}  // namespace
