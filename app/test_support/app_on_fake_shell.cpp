#include "app/test_support/app_on_fake_shell.hpp"

#include <cstdlib>

#include "app/builtin_context.hpp"
#include "app/run.hpp"
#include "app/server_address.hpp"

namespace velomir::test_support {

Result<shell::fake::RunningApp> start_app_on_fake_shell(app::StartUp start_up,
                                                        std::vector<std::string> arguments) {
  shell::Builder builder = app::app_builder(start_up);
  builder.arguments(std::move(arguments));
  Result<shell::Context> context = app::build_context(builder.builtin_origin());
  if (!context) return context.error();
  return shell::fake::RunningApp::start(std::move(builder), std::move(*context));
}

ServerVariable::ServerVariable(const std::string& value) {
  if (const char* before = std::getenv(app::kServerVariable)) previous_ = before;
  setenv(app::kServerVariable, value.c_str(), 1);
}

ServerVariable::~ServerVariable() {
  if (previous_) {
    setenv(app::kServerVariable, previous_->c_str(), 1);
  } else {
    unsetenv(app::kServerVariable);
  }
}

}  // namespace velomir::test_support
