// NotificationService where no session bus can be reached: the one case in which show()
// reports a failure, with the system's own message.
#include <string>
#include <utility>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "shell/gtk/desktop/notification_service.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::shell::gtk {
namespace {

using test_fixtures::TempDir;

struct NoBusCase {
  const char* name;
  // DBUS_SESSION_BUS_ADDRESS becomes a unix socket of this name inside an empty scratch
  // folder; nullptr leaves it unset.
  const char* socket_in_scratch;
};

// The message GIO gives for the same failure, asked the blocking way.
std::string system_message_for_session_bus() {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (connection != nullptr) {
    g_object_unref(connection);
    return "<connected after all>";
  }
  std::string message = error->message;
  g_error_free(error);
  return message;
}

// GIO hands a session-bus connection that failed a moment ago to the next caller in the
// same process, so each environment needs a process of its own; ctest runs every test
// alone, and a run of the whole program checks the first one only.
bool first_bus_attempt_in_this_process() {
  static bool first = true;
  return std::exchange(first, false);
}

class NotificationServiceWithoutBus : public ::testing::TestWithParam<NoBusCase> {};

TEST_P(NotificationServiceWithoutBus, ShowReportsTheSystemsMessage) {
  if (!first_bus_attempt_in_this_process()) GTEST_SKIP() << "needs a process of its own; run it through ctest";
  auto scratch = TempDir::create("velomir-no-bus");
  ASSERT_TRUE(scratch.ok()) << scratch.error().message;
  // Without these a bus of the machine could still be found ($XDG_RUNTIME_DIR/bus) or started.
  g_setenv("XDG_RUNTIME_DIR", scratch->path().c_str(), TRUE);
  g_unsetenv("DISPLAY");
  if (GetParam().socket_in_scratch != nullptr) {
    const std::string address = "unix:path=" + scratch->path() + "/" + GetParam().socket_in_scratch;
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
  } else {
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  NotificationService service("com.fennivox.velomir", "VeloMir");
  // The connection is still being made: show() takes the notification and returns.
  Result<void> shown = service.show("before the answer", "");
  EXPECT_TRUE(shown.ok());
  // Once the failed connection is known, show() reports it.
  while (shown.ok()) {
    g_main_context_iteration(nullptr, TRUE);
    shown = service.show("after the answer", "");
  }
  const std::string expected = system_message_for_session_bus();
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(shown.error().message, expected);
  // The failure stays: the display cannot start without a bus.
  Result<void> again = service.show("", "");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, NotificationServiceWithoutBus,
                         ::testing::Values(NoBusCase{"SocketThatDoesNotExist", "no-such-bus"},
                                           // GIO can neither find a bus nor autolaunch one.
                                           NoBusCase{"NoAddressAndNoDisplay", nullptr}),
                         [](const ::testing::TestParamInfo<NoBusCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velomir::shell::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
