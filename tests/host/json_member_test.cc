/*
 * Checks the three typed member lookups against one parsed document, with each row naming a member
 * and the int, truth value and string the lookups should give. Names match in any letter case, and
 * a member of another type gives 0, false or nullptr. Values that are not objects, and a null
 * tree, give the same empty answers.
 */
#include "common/json_member.h"

#include <gtest/gtest.h>

#include <cJSON.h>
#include <memory>
#include <string>

namespace {

struct JsonDeleter {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

const char kDocument[] = R"({
  "LuaData": 1, "half": 1.5, "negative": -2.9, "yes": true, "no": false,
  "text": "1", "nothing": null, "list": [1], "object": {"a": 1}, "name": "gateway"
})";

// The rows show that numbers truncate toward zero (1.5 gives 1, -2.9 gives -2) and that true reads
// as 1. Only the boolean true is true, and only a JSON string yields a string.
struct MemberCase {
  const char* member;
  int as_int;
  bool is_true;
  const char* as_string;  // nullptr: not a string
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.member; }

class JsonMemberTest : public testing::TestWithParam<MemberCase> {
 protected:
  // Parsed afresh for each test; a parse failure leaves doc_ null, which LookupsByType stops at
  // with its ASSERT before any lookup.
  JsonTree doc_{cJSON_Parse(kDocument)};
};

TEST_P(JsonMemberTest, LookupsByType) {
  ASSERT_NE(doc_, nullptr);
  const MemberCase& c = GetParam();
  EXPECT_EQ(json_member_int(doc_.get(), c.member), c.as_int);
  EXPECT_EQ(json_member_true(doc_.get(), c.member), c.is_true);
  const char* s = json_member_string(doc_.get(), c.member);
  if (c.as_string == nullptr)
    EXPECT_EQ(s, nullptr);
  else
    EXPECT_STREQ(s, c.as_string);
}

INSTANTIATE_TEST_SUITE_P(
    Members, JsonMemberTest,
    testing::Values(MemberCase{"luadata", 1, false, nullptr},  // case-insensitive name
                    MemberCase{"LUADATA", 1, false, nullptr},
                    MemberCase{"half", 1, false, nullptr},
                    MemberCase{"negative", -2, false, nullptr},
                    MemberCase{"yes", 1, true, nullptr},
                    MemberCase{"no", 0, false, nullptr},
                    MemberCase{"text", 0, false, "1"},
                    MemberCase{"nothing", 0, false, nullptr},
                    MemberCase{"list", 0, false, nullptr},
                    MemberCase{"object", 0, false, nullptr},
                    MemberCase{"Name", 0, false, "gateway"},
                    MemberCase{"absent", 0, false, nullptr}),
    [](const testing::TestParamInfo<MemberCase>& info) {
      // The row index keeps generated test names unique even if two rows named the same member.
      return std::string(info.param.member) + "_" + std::to_string(info.index);
    });

TEST(JsonMemberLookupTest, ValuesThatAreNotObjectsHaveNoMembers) {
  // The array holds an object that has the member, yet the lookup sees only the top value, so it
  // still finds nothing.
  for (const char* text : {"[{\"luadata\": 1}]", "true", "1", "\"luadata\""}) {
    SCOPED_TRACE(text);
    JsonTree doc(cJSON_Parse(text));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(json_member_int(doc.get(), "luadata"), 0);
    EXPECT_FALSE(json_member_true(doc.get(), "luadata"));
    EXPECT_EQ(json_member_string(doc.get(), "luadata"), nullptr);
  }
  EXPECT_EQ(json_member_int(nullptr, "luadata"), 0);
  EXPECT_FALSE(json_member_true(nullptr, "luadata"));
  EXPECT_EQ(json_member_string(nullptr, "luadata"), nullptr);
}

TEST(JsonMemberLookupTest, FirstOfTwoMembersDifferingInCaseCounts) {
  // Both names match case-insensitively, and the first in document order wins: 0, not 1.
  JsonTree doc(cJSON_Parse(R"({"LUADATA": 0, "luadata": 1})"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(json_member_int(doc.get(), "luadata"), 0);
}

// 1e30 and -1e30 lie outside int; the lookup must give INT_MAX and INT_MIN rather than converting
// out of range, which C++ leaves undefined.
TEST(JsonMemberLookupTest, HugeNumbersAreClampedNotUndefined) {
  JsonTree doc(cJSON_Parse(R"({"big": 1e30, "small": -1e30})"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(json_member_int(doc.get(), "big"), 2147483647);
  EXPECT_EQ(json_member_int(doc.get(), "small"), -2147483647 - 1);
}

}  // namespace
