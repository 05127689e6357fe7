// The engine the velomir program runs on.
#include "shell/app_core.hpp"
#include "shell/gtk/app_core.hpp"

namespace velomir::shell::detail {

std::shared_ptr<AppCore> make_app_core() { return gtk::make_webkit_app(); }

}  // namespace velomir::shell::detail
