/*
 * Tests command-line parsing for start-up: read_command_line fills a StartupSettings record and
 * returns the debug flag, and parse_restart_code turns the text given to -r into a number. Parsed
 * builds a real argv (ending in a null pointer) from owned strings, runs the parser on a fresh
 * record, and frees the record with startup_free when it goes out of scope. Two parameterized
 * suites cover the accepted forms of restart-code text and the argv index where option parsing
 * stops. Single tests cover defaults, joined option forms, -m's swallowed argument, repeated
 * options, and unknown options or missing arguments.
 */
#include "engine/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs read_command_line on a fresh settings record.
struct Parsed {
  StartupSettings settings;
  bool debug = false;
  explicit Parsed(std::vector<std::string> args) {
    std::vector<char*> argv;
    // &a[0] gives a writable char* into each string of args, which lives until the constructor
    // returns, so argv stays valid for the whole parse.
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // read_command_line's return value is the debug flag, kept apart from settings.debug so both
    // can be checked.
    debug = read_command_line(static_cast<int>(args.size()), argv.data(), &settings);
  }
  ~Parsed() { startup_free(&settings); }
};

struct RestartCase {
  const char* text;
  int32_t expected;
};

// Makes a failing parameterized case print as its quoted text instead of raw bytes.
void PrintTo(const RestartCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RestartCodeTest : public testing::TestWithParam<RestartCase> {};

// The same text is checked both through parse_restart_code and through "-r", so the option and the
// helper must agree.
TEST_P(RestartCodeTest, ReadAsUnsignedWithBasePrefixes) {
  EXPECT_EQ(parse_restart_code(GetParam().text), GetParam().expected);
  Parsed p({"brisel-dpi-inner", "-r", GetParam().text});
  EXPECT_EQ(p.settings.restart_code, GetParam().expected);
}

// Hex and octal prefixes are honoured ("0x81" gives 129, "010" gives 8), reading stops at the
// first non-digit ("12abc" gives 12), text with no digits gives 0, and "4294967295" wraps to -1 in
// the int32_t field.
INSTANTIATE_TEST_SUITE_P(Texts, RestartCodeTest,
                         testing::Values(RestartCase{"0x81", 129}, RestartCase{"0X81", 129},
                                         RestartCase{"129", 129}, RestartCase{"010", 8},
                                         RestartCase{"abc", 0}, RestartCase{"", 0},
                                         RestartCase{"12abc", 12}, RestartCase{"0", 0},
                                         RestartCase{"4294967295", -1},
                                         RestartCase{"2147483647", 2147483647}));

TEST(ReadCommandLineTest, DefaultsWithoutOptions) {
  Parsed p({"brisel-dpi-inner"});
  EXPECT_FALSE(p.debug);
  EXPECT_EQ(p.settings.restart_code, 0);
  EXPECT_FALSE(p.settings.interactive);
  EXPECT_EQ(p.settings.tmp_path, nullptr);
  EXPECT_EQ(p.settings.data_path, nullptr);
  EXPECT_EQ(p.settings.alive_file, nullptr);
  // first_operand is the argv index of the first operand; 1 means nothing after argv[0] was taken
  // as an option.
  EXPECT_EQ(p.settings.first_operand, 1);
}

TEST(ReadCommandLineTest, EveryOptionInSeparateAndJoinedForm) {
  // Indexes run prog(0), -r131(1), -d(2), -i(3), -A(4), x/../alive(5), -mfoo(6), so every word is
  // consumed and first_operand is 7, equal to argc.
  Parsed p({"brisel-dpi-inner", "-r131", "-d", "-i", "-A", "x/../alive", "-mfoo"});
  EXPECT_TRUE(p.debug);
  EXPECT_TRUE(p.settings.debug);
  EXPECT_TRUE(p.settings.interactive);
  EXPECT_EQ(p.settings.restart_code, 131);
  ASSERT_NE(p.settings.alive_file, nullptr);
  EXPECT_STREQ(p.settings.alive_file, "x/../alive");  // used unchanged
  EXPECT_EQ(p.settings.first_operand, 7);
}

TEST(ReadCommandLineTest, MTakesAnArgumentAndChangesNothing) {
  // "-d" is consumed as -m's argument, so debug stays false; "-r 7" is still read, and 5 equals
  // argc.
  Parsed p({"brisel-dpi-inner", "-m", "-d", "-r", "7"});
  EXPECT_FALSE(p.debug);  // "-d" was -m's argument
  EXPECT_EQ(p.settings.restart_code, 7);
  EXPECT_EQ(p.settings.first_operand, 5);
}

TEST(ReadCommandLineTest, OptionGivenTwiceTakesTheLastValue) {
  Parsed p({"brisel-dpi-inner", "-A", "first", "-r", "1", "-A", "second", "-r", "2"});
  EXPECT_STREQ(p.settings.alive_file, "second");
  EXPECT_EQ(p.settings.restart_code, 2);
}

struct OperandCase {
  std::vector<std::string> args;
  int first_operand;
  bool debug;
};

void PrintTo(const OperandCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class FirstOperandTest : public testing::TestWithParam<OperandCase> {};

// Options end at the first operand or "--"; nothing after is reordered.
TEST_P(FirstOperandTest, ParsingStopsThere) {
  Parsed p(GetParam().args);
  EXPECT_EQ(p.settings.first_operand, GetParam().first_operand);
  EXPECT_EQ(p.debug, GetParam().debug);
}

// "sys" in the first case and "case1" in the others stop parsing, so a later "-d" or "-i" is an
// operand; "--" is consumed and the operand after it sits at 3; a lone "-" counts as an operand,
// so "-d" after it is never read.
INSTANTIATE_TEST_SUITE_P(
    Lines, FirstOperandTest,
    testing::Values(OperandCase{{"zizi", "sys", "show"}, 1, false},
                    OperandCase{{"ut", "case1", "-d"}, 1, false},
                    OperandCase{{"ut", "-d", "case1", "-i"}, 2, true},
                    OperandCase{{"ut", "-d", "--", "-i"}, 3, true},
                    OperandCase{{"ut", "-r", "5", "-", "-d"}, 3, false}));

// Diagnostics go to stderr and are captured here. Parsing continues after the unknown -z, so -d
// still sets debug. A trailing -r with no argument leaves restart_code at 0.
TEST(ReadCommandLineTest, UnknownOptionOrMissingArgumentIsSkipped) {
  testing::internal::CaptureStderr();
  Parsed unknown({"brisel-dpi-inner", "-z", "-d"});
  Parsed missing({"brisel-dpi-inner", "-d", "-r"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(unknown.debug);
  EXPECT_TRUE(missing.debug);
  EXPECT_EQ(missing.settings.restart_code, 0);
  EXPECT_NE(err.find("-- 'z'"), std::string::npos) << err;
  EXPECT_NE(err.find("-- 'r'"), std::string::npos) << err;
}

}  // namespace
