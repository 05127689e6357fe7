#include "app/commands/command_args.hpp"

#include <gtest/gtest.h>

namespace velomir::app::commands {
namespace {

using shell::Json;

TEST(StringArgument, TakesStringsOfAnyLength) {
  for (const char* text : {"", "hello", "ünïcödé 🎉"}) {
    Result<std::string> value = string_argument(Json({{"title", text}}), "notify", "title");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, text);
  }
  // Members the command doesn't take are ignored.
  Result<std::string> value =
      string_argument(Json({{"title", "t"}, {"extra", 5}}), "notify", "title");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "t");
}

TEST(StringArgument, RejectionTexts) {
  const std::string prefix = "invalid args `title` for command `notify`: ";
  struct Case {
    shell::Payload payload;
    std::string reason;
  } cases[] = {
      {Json::object(), "command notify missing required key title"},
      {Json({{"Title", "x"}}), "command notify missing required key title"},
      {Json::array({"x"}), "command notify missing required key title"},
      {Json("x"), "command notify missing required key title"},
      {shell::Bytes{1, 2},
       "command notify expected a value for key title but the IPC call used a bytes payload"},
      {Json({{"title", 5}}), "invalid type: integer `5`, expected a string"},
      {Json({{"title", -5}}), "invalid type: integer `-5`, expected a string"},
      {Json({{"title", 1.5}}), "invalid type: floating point `1.5`, expected a string"},
      {Json({{"title", true}}), "invalid type: boolean `true`, expected a string"},
      {Json({{"title", nullptr}}), "invalid type: null, expected a string"},
      {Json({{"title", Json::array()}}), "invalid type: sequence, expected a string"},
      {Json({{"title", Json::object()}}), "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    Result<std::string> value = string_argument(c.payload, "notify", "title");
    ASSERT_FALSE(value) << c.reason;
    EXPECT_EQ(value.error().message, prefix + c.reason);
  }
}

}  // namespace
}  // namespace velomir::app::commands
