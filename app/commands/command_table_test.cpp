#include "app/commands/command_table.hpp"

#include <gtest/gtest.h>

namespace velomir::app::commands {
namespace {

// Names are compared byte for byte: anything but the four commands is not ours, and the
// call is left to the shell to reject ("Command <name> not found"), unanswered here.
TEST(CommandTable, OnlyTheFourExactNamesAreTaken) {
  const shell::AppHandle no_app(nullptr);
  for (const char* name : {"Notify", "notify ", " notify", "print-page", "PRINT_PAGE", "connect\n",
                           "enable_notification", "", "plugin:opener|open_url", "__proto__"}) {
    bool answered = false;
    shell::Invoke call{name, shell::Json::object(), "main", std::nullopt,
                       shell::Responder([&](bool, shell::Json) { answered = true; })};
    EXPECT_FALSE(dispatch(no_app, call)) << name;
    EXPECT_FALSE(answered) << name;
  }
}

TEST(CommandTable, NotifyWithoutAWindowIsRejected) {
  const shell::AppHandle no_app(nullptr);
  shell::Json answer;
  bool ok = true;
  shell::Invoke call{"notify", shell::Json{{"title", "t"}, {"body", "b"}}, "", std::nullopt,
                     shell::Responder([&](bool resolved, shell::Json value) {
                       ok = resolved;
                       answer = std::move(value);
                     })};
  EXPECT_TRUE(dispatch(no_app, call));
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer, shell::Json(std::string(shell::kNotAWebviewWindowError)));
}

}  // namespace
}  // namespace velomir::app::commands
