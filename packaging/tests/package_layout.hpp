// What an installed VeloMir consists of, and small helpers the packaging tests share.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"

namespace velomir::packaging {

// Paths below the installation prefix (/usr for the package), one per file.
std::set<std::string> expected_files();

// The sizes generated into icons/hicolor in the source tree ("16x16", ..., "scalable").
std::vector<std::string> generated_icon_folders();
std::string source_icon(const std::string& folder);

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error together
};
CommandResult run_command(const std::vector<std::string>& argv, const e2e::Environment& extra = {});

std::string read_file(const std::string& path);
std::vector<std::string> lines(const std::string& text);

// Installs the "velomir" component of the build into DESTDIR=`destdir`, prefix /usr.
CommandResult install_into(const std::string& destdir);
// Builds the Debian package into `folder`; the path of the .deb, or empty on failure.
std::string build_deb(const std::string& folder, std::string* log);

// Runs an installed velomir on a virtual desktop until its window shows, and returns
// the window's X properties WM_CLASS and _GTK_APPLICATION_ID; the window is closed
// again before returning. `binary` is a path or a name looked up on PATH.
struct RunningWindow {
  bool shown = false;
  std::string wm_class;
  std::string application_id;
  std::string log;
};
RunningWindow show_window(const std::string& binary);

}  // namespace velomir::packaging
