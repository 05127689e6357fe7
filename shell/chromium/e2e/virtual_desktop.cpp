/*
 * Builds the isolated desktop step by step: a scratch folder first, then Xvfb, then a D-Bus daemon
 * whose configuration and socket lie in that folder. Each server announces itself through a pipe
 * on its fd 3, so start() returns only once both are ready and their addresses are known. A step
 * that fails returns its error, and the locals made so far are destroyed in reverse order, the
 * folder last. environment() then turns the folder, display and bus address into variables for
 * programs run here.
 */
#include "shell/chromium/e2e/virtual_desktop.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace velomir::shell::chromium::e2e {

namespace {

// No service folders: nothing is ever bus-activated, so no desktop service of the
// machine answers Chromium here.
std::string bus_configuration(const std::string& socket_path) {
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
         socket_path + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// Starts a program that writes one line (its display number, its bus address) on its
// fd 3 once it is ready, and reads that line.
Result<std::pair<ChildProgram, std::string>> start_announcing(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps both pipe ends from leaking into programs the test starts; a stray copy of
  // the write end would hold back the end of file.
  if (pipe2(fds, O_CLOEXEC) != 0) return fail("cannot make a pipe");
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  const char* path = std::getenv("PATH");
  auto program = ChildProgram::start(argv, {std::string("PATH=") + (path ? path : "/usr/bin:/bin")}, write_end.get());
  if (!program) return program.error();
  // With our copy of the write end closed, a program that dies before announcing gives read_line
  // an end of file instead of an endless wait.
  write_end.reset();
  auto line = read_line(read_end.get());
  if (!line) return fail(argv[0] + " did not start: " + line.error().message);
  return std::pair<ChildProgram, std::string>(std::move(program.value()), line.value());
}

}  // namespace

Result<std::unique_ptr<VirtualDesktop>> VirtualDesktop::start() {
  auto folder = ScratchFolder::create("velomir-chromium-e2e-");
  if (!folder) return folder.error();
  const std::string root = folder->path();
  // The XDG specification wants the runtime folder open to its owner alone, hence 0700.
  for (const char* sub : {"/home", "/config", "/cache", "/data", "/runtime"}) mkdir((root + sub).c_str(), 0700);

  auto display = start_announcing({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                   "-noreset"});
  if (!display) return display.error();

  const std::string config_path = root + "/session.conf";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the daemon reads it.
  std::ofstream(config_path) << bus_configuration(root + "/bus");
  auto bus = start_announcing({"dbus-daemon", "--config-file=" + config_path, "--nofork", "--print-address=3"});
  if (!bus) return bus.error();

  // Xvfb writes a bare number, so "99" becomes the display name ":99".
  return std::unique_ptr<VirtualDesktop>(new VirtualDesktop(std::move(folder.value()), std::move(display->first),
                                                            ":" + display->second, std::move(bus->first),
                                                            bus->second));
}

std::vector<std::string> VirtualDesktop::environment() const {
  const char* path = std::getenv("PATH");
  const std::string root = folder();
  return {"HOME=" + root + "/home",
          "XDG_CONFIG_HOME=" + root + "/config",
          "XDG_CACHE_HOME=" + root + "/cache",
          "XDG_DATA_HOME=" + root + "/data",
          "XDG_RUNTIME_DIR=" + root + "/runtime",
          "DISPLAY=" + display_,
          "DBUS_SESSION_BUS_ADDRESS=" + bus_address_,
          std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
          "LANG=C.UTF-8"};
}

}  // namespace velomir::shell::chromium::e2e
