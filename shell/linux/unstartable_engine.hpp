// The app's record when no engine can start: building the app fails with the reason,
// which the app reports as a fatal start-up failure (status 101).
#pragma once

#include <memory>
#include <string>

#include "shell/app_core.hpp"

namespace velomir::shell::linux_engine {

std::shared_ptr<detail::AppCore> make_unstartable_engine(std::string reason);

}  // namespace velomir::shell::linux_engine
