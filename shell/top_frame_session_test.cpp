#include "shell/top_frame_session.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::top_frame {
namespace {

constexpr const char* kSecret = "0123456789abcdef";

using Asked = std::vector<std::optional<Question>>;

TEST(TopFrameQuestion, PageIdSpaceAddress) {
  struct Case {
    std::string_view line;
    std::optional<std::uint64_t> page_id;
    std::string_view address;
  } cases[] = {
      {"7 https://example.org/", 7, "https://example.org/"},
      {"18446744073709551615 a", 18446744073709551615u, "a"},
      {"3 a b", 3, "a b"},  // everything after the first space is the address
      {"18446744073709551616 a", std::nullopt, ""},
      {"-1 https://example.org/", std::nullopt, ""},
      {"+1 https://example.org/", std::nullopt, ""},
      {"1x https://example.org/", std::nullopt, ""},
      {" https://example.org/", std::nullopt, ""},
      {"7 ", std::nullopt, ""},
      {"7", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::optional<Question> question = parse_question(c.line);
    ASSERT_EQ(question.has_value(), c.page_id.has_value()) << c.line;
    if (!question) continue;
    EXPECT_EQ(question->page_id, *c.page_id) << c.line;
    EXPECT_EQ(question->address, c.address) << c.line;
  }
}

// Whatever a peer sends before the secret, it gets no question in and is dropped: the
// session says so as soon as the bytes can't be the secret any more.
TEST(TopFrameSession, APeerWithoutTheSecretIsDroppedBeforeAnyQuestion) {
  const std::string cases[] = {
      "7 https://example.org/asked\n",
      "0123456789abcdeX\n7 https://example.org/asked\n",
      "0123456789abcde\n7 https://example.org/asked\n",
      "0123456789abcdef0\n",
      "\n",
      std::string(200 * 1024, 'x'),  // no line break at all: dropped past the secret's length
  };
  for (const std::string& input : cases) {
    Session session(kSecret);
    Asked asked;
    EXPECT_FALSE(session.feed(input, asked)) << input.substr(0, 40);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(session.admitted());
  }
}

TEST(TopFrameSession, AnEmptySecretAdmitsNobody) {
  Session session("");
  Asked asked;
  EXPECT_FALSE(session.feed("\n1 https://example.org/\n", asked));
  EXPECT_TRUE(asked.empty());
}

// Bytes arrive in any split: one at a time, all at once, or cut inside the secret.
TEST(TopFrameSession, QuestionsAfterTheSecretInAnySplit) {
  const std::string input = std::string(kSecret) + "\n7 https://example.org/a\nnonsense\n9 velomir://localhost/\n";
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{16}, input.size()}) {
    Session session(kSecret);
    Asked asked;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
      ASSERT_TRUE(session.feed(std::string_view(input).substr(at, chunk), asked)) << chunk;
    }
    EXPECT_TRUE(session.admitted());
    ASSERT_EQ(asked.size(), 3u) << chunk;
    EXPECT_EQ(asked[0]->page_id, 7u);
    EXPECT_EQ(asked[0]->address, "https://example.org/a");
    EXPECT_FALSE(asked[1]);
    EXPECT_EQ(asked[2]->address, "velomir://localhost/");
  }
}

// A question may be as long as its bound, in as many pieces as it comes; one byte more,
// even without a line break yet, ends the connection.
TEST(TopFrameSession, AQuestionOverItsBoundDropsThePeer) {
  const std::string longest = "1 " + std::string(kMaxQuestionLength - 2, 'a');
  {
    Session session(kSecret);
    Asked asked;
    ASSERT_TRUE(session.feed(std::string(kSecret) + "\n", asked));
    ASSERT_TRUE(session.feed(longest.substr(0, 1000), asked));
    ASSERT_TRUE(session.feed(longest.substr(1000) + "\n", asked));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->address.size(), kMaxQuestionLength - 2);
  }
  {
    Session session(kSecret);
    Asked asked;
    ASSERT_TRUE(session.feed(std::string(kSecret) + "\n", asked));
    ASSERT_TRUE(session.feed(longest, asked));
    EXPECT_FALSE(session.feed("a", asked));
    EXPECT_TRUE(asked.empty());
  }
}

}  // namespace
}  // namespace velomir::shell::top_frame
