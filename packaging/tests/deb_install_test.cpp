// Installs the built .deb on this machine, runs velomir from the PATH on a virtual
// display, and removes the package again. It changes the system, so it runs only as
// root and only when VELOMIR_TEST_INSTALL_DEB=1 (CI sets both); otherwise it skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "config/app_config.hpp"
#include "packaging/tests/package_layout.hpp"
#include "tests/fixtures/notification_server/temp_dir.hpp"

namespace velomir::packaging {
namespace {

namespace fs = std::filesystem;

bool package_installed() {
  CommandResult status = run_command({"dpkg-query", "--show", "--showformat=${Status}", "velomir"});
  return status.status == 0 && status.output.find("install ok installed") != std::string::npos;
}

// Removes the package at the end of the test, however the test ends.
struct RemoveOnExit {
  ~RemoveOnExit() { run_command({"dpkg", "--remove", "velomir"}); }
};

TEST(DebInstall, PutsAWorkingVelomirOnThePathAndRemovesCleanly) {
  const char* wanted = std::getenv("VELOMIR_TEST_INSTALL_DEB");
  if (!wanted || std::string(wanted) != "1") GTEST_SKIP() << "VELOMIR_TEST_INSTALL_DEB is not 1";
  if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
  // Never replace or remove a VeloMir someone installed on purpose.
  if (package_installed()) GTEST_SKIP() << "a velomir package is installed already";

  test_fixtures::TempDir folder = test_fixtures::TempDir::create("velomir-deb-install-").value();
  std::string log;
  std::string deb = build_deb(folder.path() + "/out", &log);
  ASSERT_FALSE(deb.empty()) << log;

  RemoveOnExit remove;
  CommandResult installed = run_command({"dpkg", "--install", deb});
  ASSERT_EQ(installed.status, 0) << installed.output;
  ASSERT_TRUE(package_installed());

  CommandResult found = run_command({"sh", "-c", "command -v velomir"});
  EXPECT_EQ(found.output, "/usr/bin/velomir\n");
  const std::string entry = "/usr/share/applications/" + std::string(config::kIdentifier) + ".desktop";
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_TRUE(fs::exists("/usr/share/icons/hicolor/scalable/apps/" + std::string(config::kIdentifier) + ".svg"));

  RunningWindow window = show_window("velomir");
  EXPECT_TRUE(window.shown) << window.log;
  EXPECT_NE(window.application_id.find(std::string(config::kIdentifier)), std::string::npos)
      << window.application_id;

  CommandResult removed = run_command({"dpkg", "--remove", "velomir"});
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_FALSE(package_installed());
  EXPECT_FALSE(fs::exists("/usr/bin/velomir"));
  EXPECT_FALSE(fs::exists(entry));
}

}  // namespace
}  // namespace velomir::packaging
