/*
 * Checks how reads are cut into messages, how outgoing text is framed, and the size limit. The
 * table cases feed successive reads to one IncomingFrames and compare both the messages gathered
 * and the bytes still pending. The limit tests set a maximum of 8 bytes, so a few digits are
 * enough to cross it.
 */
#include "shell/chromium/pipe_framing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir::shell::chromium {
namespace {

using namespace std::string_literals;

struct FramingCase {
  const char* name;
  // Reads holding a '\0' need the s suffix, since a plain literal would end at its first NUL.
  std::vector<std::string> reads;  // the bytes as successive reads deliver them
  std::vector<std::string> messages;
  std::size_t left_over;
};

class PipeFramingTest : public testing::TestWithParam<FramingCase> {};

TEST_P(PipeFramingTest, CutsAtEveryNul) {
  const FramingCase& c = GetParam();
  IncomingFrames frames;
  std::vector<std::string> messages;
  for (const std::string& bytes : c.reads) {
    auto complete = frames.add(bytes);
    ASSERT_TRUE(complete.ok()) << complete.error().message;
    messages.insert(messages.end(), complete->begin(), complete->end());
  }
  EXPECT_EQ(messages, c.messages);
  EXPECT_EQ(frames.pending_bytes(), c.left_over);
}

// UnfinishedWaits leaves 4 bytes pending: the brace, two quotes and the b. TextWithUtf8 splits a
// two-byte character between reads, which does no harm because only zero bytes are looked for.
INSTANTIATE_TEST_SUITE_P(
    Reads, PipeFramingTest,
    testing::Values(
        FramingCase{"One", {"{\"id\":1}\0"s}, {"{\"id\":1}"}, 0},
        FramingCase{"TwoInOneRead", {"{\"a\":1}\0{\"b\":2}\0"s}, {"{\"a\":1}", "{\"b\":2}"}, 0},
        FramingCase{"SplitAcrossReads", {"{\"a\"", ":1", "}\0"s}, {"{\"a\":1}"}, 0},
        FramingCase{"EndAndStartInOneRead", {"{\"a\":", "1}\0{\"b\""s, ":2}\0"s}, {"{\"a\":1}", "{\"b\":2}"}, 0},
        FramingCase{"NulAloneInARead", {"{}", "\0"s, "[]\0"s}, {"{}", "[]"}, 0},
        FramingCase{"UnfinishedWaits", {"{\"a\":1}\0{\"b\""s}, {"{\"a\":1}"}, 4},
        FramingCase{"EmptyMessage", {"\0\0"s}, {"", ""}, 0},
        FramingCase{"NothingYet", {""}, {}, 0},
        FramingCase{"TextWithUtf8", {"{\"t\":\"Zo\xC3", "\xAB\"}\0"s}, {"{\"t\":\"Zo\xC3\xAB\"}"}, 0}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

TEST(PipeFramingTest, OutgoingMessagesEndWithOneNul) {
  EXPECT_EQ(frame_message("{\"id\":1}"), "{\"id\":1}\0"s);
  EXPECT_EQ(frame_message(""), "\0"s);
}

// The NUL doesn't count towards the size: 8 bytes of text pass a maximum of 8.
TEST(PipeFramingTest, MessageUpToTheMaximumPasses) {
  IncomingFrames frames(8);
  auto complete = frames.add("12345678\0"s);
  ASSERT_TRUE(complete.ok());
  EXPECT_EQ(complete.value(), std::vector<std::string>{"12345678"});
}

// No NUL has come, yet 4 + 5 = 9 pending bytes exceed 8; the failure also empties the buffer.
TEST(PipeFramingTest, EndlessMessageIsAnError) {
  IncomingFrames frames(8);
  ASSERT_TRUE(frames.add("1234").ok());
  auto grown = frames.add("56789");
  ASSERT_FALSE(grown.ok());
  EXPECT_NE(grown.error().message.find("larger than 8 bytes"), std::string::npos);
  EXPECT_EQ(frames.pending_bytes(), 0u);
}

// The 9-byte message is complete and never enters the buffer, so only the check on finished
// messages catches it.
TEST(PipeFramingTest, LargeMessageWithinOneReadIsAnError) {
  IncomingFrames frames(8);
  EXPECT_FALSE(frames.add("123456789\0{}\0"s).ok());
}

}  // namespace
}  // namespace velomir::shell::chromium
