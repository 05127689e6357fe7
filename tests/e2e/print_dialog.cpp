#include "tests/e2e/print_dialog.hpp"

namespace velomir::e2e {

::testing::AssertionResult cancel_print_dialog(const Desktop& desktop) {
  bool closed = eventually([&] {
    for (const std::string& dialog : desktop.windows(kPrintDialogTitle)) {
      desktop.xdotool({"windowfocus", "--sync", dialog});
      desktop.xdotool({"key", "--clearmodifiers", "Escape"});
    }
    return eventually([&] { return desktop.windows(kPrintDialogTitle).empty(); }, std::chrono::seconds(1));
  }, std::chrono::seconds(20), std::chrono::milliseconds(0));
  if (closed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the print dialog did not close";
}

}  // namespace velomir::e2e
