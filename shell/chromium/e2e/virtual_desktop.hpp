// Chromium's surroundings in a test: an Xvfb display, a private D-Bus session bus, and a
// home with XDG folders of its own, so no test touches the machine's desktop or profiles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "shell/chromium/e2e/child_program.hpp"
#include "shell/chromium/e2e/scratch_folder.hpp"

namespace velomir::shell::chromium::e2e {

class VirtualDesktop {
 public:
  static Result<std::unique_ptr<VirtualDesktop>> start();

  const std::string& display() const { return display_; }
  const std::string& folder() const { return folder_.path(); }
  // HOME, XDG_*, DISPLAY, DBUS_SESSION_BUS_ADDRESS, PATH, LANG as NAME=value texts.
  std::vector<std::string> environment() const;
  // A program on this desktop (argv[0] on PATH), to its end: its exit status.
  Result<int> run(const std::vector<std::string>& argv) const { return ChildProgram::run(argv, environment()); }

 private:
  VirtualDesktop(ScratchFolder folder, ChildProgram display_server, std::string display, ChildProgram bus,
                 std::string bus_address)
      : folder_(std::move(folder)),
        display_server_(std::move(display_server)),
        display_(std::move(display)),
        bus_(std::move(bus)),
        bus_address_(std::move(bus_address)) {}

  ScratchFolder folder_;
  ChildProgram display_server_;
  std::string display_;
  ChildProgram bus_;
  std::string bus_address_;
};

}  // namespace velomir::shell::chromium::e2e
