#include "app/commands/printing.hpp"

namespace velomir::app::commands {

Result<void> print_page(const shell::WebviewWindow& window) {
  return window.print();
}

}  // namespace velomir::app::commands
