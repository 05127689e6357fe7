// What VeloMir keeps set in its Chromium profile before Chromium starts, where no
// switch reaches: no speculative connections (Chromium preconnects to an address a
// navigation sets off to, before any request, and so would name the built-in pages'
// host to a proxy, although every request there is answered by the controller), no
// translation offers, nothing of the user's sign-ins or forms kept by Chromium, and no
// window placement of Chromium's own (the app's state file says how "main" opens).
#pragma once

#include <string>

#include "base/result.hpp"

namespace velomir::shell::chromium {

// Sets VeloMir's preferences in the profile folder `profile` (its Default/Preferences,
// made when missing), keeping everything else Chromium stored there.
Result<void> keep_profile_preferences(const std::string& profile);

}  // namespace velomir::shell::chromium
