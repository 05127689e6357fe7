#include "shell/linux/unstartable_engine.hpp"

#include <cstdlib>

namespace velomir::shell::linux_engine {

namespace {

struct UnstartableEngine final : detail::AppCore {
  explicit UnstartableEngine(std::string why) : reason(std::move(why)) {}
  std::string reason;

  Result<bool> start_engine() override { return fail(reason); }
  unsigned worker_threads() const override { return 1; }
  bool post(std::function<void()>) override { return false; }
  [[noreturn]] void run_loop() override { std::_Exit(101); }
  Result<std::shared_ptr<detail::WindowCore>> build_window(WebviewWindowBuilder::Options) override {
    return fail(reason);
  }
  void bring_to_front(const std::string&) override {}
};

}  // namespace

std::shared_ptr<detail::AppCore> make_unstartable_engine(std::string reason) {
  return std::make_shared<UnstartableEngine>(std::move(reason));
}

}  // namespace velomir::shell::linux_engine
