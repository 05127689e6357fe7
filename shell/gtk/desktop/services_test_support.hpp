// Waiting helpers shared by the service tests: the services answer on the GLib main
// context, and their peers (notification server, default handler) are other processes.
#pragma once

#include "tests/fixtures/notification_server/private_bus_environment.hpp"

namespace velomir::shell::gtk::testing {

using test_fixtures::run_main_context_until;

}  // namespace velomir::shell::gtk::testing
