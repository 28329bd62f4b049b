// The c.thread message queue driven from Lua: order per recipient,
// argument rules, snapshots, flushing, sharing between engines and a
// concurrent stress run.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/sys/lua_test_state.h"

namespace {

// Defines the globals thread and n in the fixture's engine. Each test chunk relies on them.
const char kHelpers[] = R"lua(
  thread = require("c.thread")
  function n(...) return select("#", ...) end
)lua";

class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lua_.run(kHelpers), ""); }
  // The queue is shared by every engine in the process, so anything a test leaves behind would
  // show up in the next test unless it is flushed here.
  void TearDown() override { lua_.run("thread.msgflush()"); }
  LuaTestState lua_;
};

// An empty queue answers msgrecv with exactly one nil value. Wrapping it in a table gives length
// 0, but select counts 1.
TEST_F(MessageQueue, EachRecipientReceivesInSendingOrder) {
  EXPECT_EQ(lua_.run(R"lua(
    assert(thread.msgsend(5, "a") == true and thread.msgsend(5, "b") == true)
    assert(thread.msgrecv(5) == "a")
    assert(thread.msgrecv(5) == "b")
    local third = {thread.msgrecv(5)}
    assert(#third == 0 and select("#", thread.msgrecv(5)) == 1, "nil, not nothing")
  )lua"), "");
}

// msgshow lists the remaining entries in queue order across recipients. Once y1 is taken, x1, x2
// and y2 remain, and each recipient still receives its own messages in sending order.
TEST_F(MessageQueue, InterleavedRecipientsKeepTheirOwnOrder) {
  EXPECT_EQ(lua_.run(R"lua(
    thread.msgsend(1, "x1"); thread.msgsend(2, "y1")
    thread.msgsend(1, "x2"); thread.msgsend(2, "y2")
    assert(thread.msgrecv(2) == "y1")
    local all = thread.msgshow()
    assert(#all == 3)
    assert(all[1].pthid == 1 and all[1].msg == "x1")
    assert(all[2].pthid == 1 and all[2].msg == "x2")
    assert(all[3].pthid == 2 and all[3].msg == "y2")
    assert(thread.msgrecv(1) == "x1" and thread.msgrecv(1) == "x2")
    assert(thread.msgrecv(2) == "y2" and thread.msgrecv(2) == nil)
    assert(thread.msgrecv(3) == nil)
  )lua"), "");
}

// Bad msgsend arguments return false and queue nothing. Bad msgrecv arguments return no values at
// all. A number text is stored as its string form, and any integer id is accepted, including
// negative ones and math.mininteger.
TEST_F(MessageQueue, IdsMustBeLuaIntegers) {
  EXPECT_EQ(lua_.run(R"lua(
    assert(thread.msgsend(5.0, "x") == false, "float id")
    assert(thread.msgsend("5", "x") == false, "string id")
    assert(thread.msgsend(5) == false, "no text")
    assert(thread.msgsend(5, "a", "b") == false, "three arguments")
    assert(thread.msgsend(5, {}) == false, "table text")
    assert(n(thread.msgrecv(5.0)) == 0, "float id")
    assert(n(thread.msgrecv()) == 0 and n(thread.msgrecv(5, 6)) == 0)
    assert(#thread.msgshow() == 0, "nothing was queued")
    assert(thread.msgsend(-7, 12) == true, "a number text is converted")
    assert(thread.msgrecv(-7) == "12")
    assert(thread.msgsend(math.mininteger, "low") and thread.msgrecv(math.mininteger) == "low")
  )lua"), "");
}

// A zero byte inside the text and a length of about 100000 both come back unchanged. The empty
// string is a real message, distinct from the nil of an empty queue.
TEST_F(MessageQueue, MessagesAreCopiedWhole) {
  EXPECT_EQ(lua_.run(R"lua(
    local text = "a\0b" .. string.rep("z", 100000)
    thread.msgsend(9, text)
    thread.msgsend(9, "")
    assert(thread.msgshow()[1].msg == text)
    assert(thread.msgrecv(9) == text)
    assert(thread.msgrecv(9) == "")
  )lua"), "");
}

// msgshow builds new tables on each call, so editing a snapshot leaves the queue as it was.
// msgflush returns nothing and empties every recipient.
TEST_F(MessageQueue, ShowIsASnapshotAndFlushEmptiesEverything) {
  EXPECT_EQ(lua_.run(R"lua(
    local empty = thread.msgshow()
    assert(type(empty) == "table" and next(empty) == nil)
    thread.msgsend(4, "first"); thread.msgsend(8, "second")
    local snap = thread.msgshow()
    assert(#snap == 2 and snap[1].msg == "first" and snap[2].pthid == 8)
    assert(math.type(snap[1].pthid) == "integer")
    snap[1].msg = "changed"
    assert(thread.msgshow()[1].msg == "first", "the queue is not changed")
    assert(n(thread.msgflush()) == 0)
    assert(next(thread.msgshow()) == nil)
    assert(thread.msgrecv(4) == nil and thread.msgrecv(8) == nil)
  )lua"), "");
}

// The second engine exists before the send and still receives the message, because there is one
// queue per process.
TEST_F(MessageQueue, OneQueueForEveryEngine) {
  LuaTestState other;
  ASSERT_EQ(lua_.run("thread.msgsend(77, 'across')"), "");
  EXPECT_EQ(other.run("assert(require('c.thread').msgrecv(77) == 'across')"), "");
}

// self and gettid return different integers. Unlike msgsend, isalive and cancel raise Lua errors
// for non-integer ids, while an unknown integer id is simply not alive and its cancel is ignored.
TEST(ThreadIdentity, SelfGettidAndRunCounter) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"lua(
    local thread = require("c.thread")
    assert(math.type(thread.self()) == "integer" and thread.self() == thread.self())
    assert(math.type(thread.gettid()) == "integer" and thread.gettid() > 0)
    assert(thread.gettid() ~= thread.self())
    assert(thread.isalive(thread.self()) == true, "the caller itself")
    assert(thread.isalive(12345) == false, "an id that is no worker")
    assert(select("#", thread.cancel(12345)) == 0, "ignored")
    assert(not pcall(thread.isalive, 1.5) and not pcall(thread.cancel, "x"))
  )lua"), "");
}

// Several engines on their own threads exchange sequenced messages through
// the one queue; every receiver checks that nothing is lost or reordered.
TEST(MessageQueueStress, ConcurrentSendersAndReceiversLoseNothing) {
  // Engines 0 to 3 send and engines 4 to 7 receive. Engine i pairs with engine i + kPairs on id
  // 7000 + i % kPairs, so engines 1 and 5 both use 7001.
  constexpr int kPairs = 4;
  const char kSender[] = R"lua(
    local thread = require("c.thread")
    local to = ...
    for i = 1, 5000 do assert(thread.msgsend(to, tostring(i))) end
  )lua";
  // The receiver busy-polls until all 5000 messages arrive. When expected reaches a multiple of
  // 500 it also takes a snapshot, so msgshow runs while other threads change the queue.
  const char kReceiver[] = R"lua(
    local thread = require("c.thread")
    local from = ...
    local expected = 1
    while expected <= 5000 do
      local m = thread.msgrecv(from)
      if m then
        assert(m == tostring(expected), "got " .. m .. ", expected " .. expected)
        expected = expected + 1
        if expected % 500 == 0 then thread.msgshow() end
      end
    end
    assert(thread.msgrecv(from) == nil)
  )lua";
  // Each thread writes only its own slot, so the error texts need no lock.
  std::vector<std::string> errors(2 * kPairs);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2 * kPairs; ++i) {
    threads.emplace_back([&, i] {
      LuaTestState lua;
      // The chunk is wrapped in a [==[ long string passed to load, so its quotes need no escaping.
      // The id reaches the chunk as its vararg, which the sender reads as to and the receiver as
      // from.
      std::string code = std::string("local to, from = 7000 + ") + std::to_string(i % kPairs) +
                         ", 7000 + " + std::to_string(i % kPairs) + "\n" +
                         "local chunk = load([==[" + (i < kPairs ? kSender : kReceiver) +
                         "]==])\nchunk(to)";
      errors[i] = lua.run(code);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2 * kPairs; ++i) EXPECT_EQ(errors[i], "") << "engine " << i;
  LuaTestState lua;
  // When every pair is done, no message may be left anywhere in the shared queue.
  EXPECT_EQ(lua.run("assert(next(require('c.thread').msgshow()) == nil)"), "");
}

}  // namespace
