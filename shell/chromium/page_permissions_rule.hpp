// Which pages may ask for permissions in the Chromium backend: those an open window's
// permission_pages check admits (app windows take their opener's), never the built-in
// origin's.
#pragma once

#include "shell/chromium/page_permissions.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;

// Asks the app's windows as they are when a page's first document comes.
AskingPages app_asking_pages(ChromiumApp& app);

}  // namespace velomir::shell::chromium
