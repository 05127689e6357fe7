#include "packaging/tests/package_layout.hpp"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velomir::packaging {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr char kIdentifier[] = "com.fennivox.velomir";
}

std::vector<std::string> generated_icon_folders() {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(VELOMIR_HICOLOR_SOURCE_DIR)) {
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::string source_icon(const std::string& folder) {
  std::string extension = folder == "scalable" ? ".svg" : ".png";
  return std::string(VELOMIR_HICOLOR_SOURCE_DIR) + "/" + folder + "/apps/" + kIdentifier + extension;
}

std::set<std::string> expected_files() {
  std::set<std::string> files{
      "bin/velomir",
      "lib/velomir/engines/libvelomir-webkit.so",
      "lib/velomir/web-extensions/libvelomir_top_frame_guard.so",
      std::string("share/applications/") + kIdentifier + ".desktop",
      std::string("share/metainfo/") + kIdentifier + ".metainfo.xml",
  };
  for (const std::string& folder : generated_icon_folders()) {
    std::string extension = folder == "scalable" ? ".svg" : ".png";
    files.insert("share/icons/hicolor/" + folder + "/apps/" + kIdentifier + extension);
  }
  return files;
}

CommandResult run_command(const std::vector<std::string>& argv, const e2e::Environment& extra) {
  e2e::Environment env{{"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
                       {"LANG", "C.UTF-8"}};
  if (const char* home = std::getenv("HOME")) env["HOME"] = home;
  for (const auto& [name, value] : extra) env[name] = value;
  // The harness keeps only standard output; fold standard error into it.
  std::vector<std::string> wrapped{"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  CommandResult result;
  result.output = e2e::run(wrapped, env, &result.status);
  return result;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

CommandResult install_into(const std::string& destdir) {
  return run_command({VELOMIR_CMAKE_COMMAND, "--install", VELOMIR_BUILD_DIR, "--component", "velomir",
                      "--prefix", "/usr"},
                     {{"DESTDIR", destdir}});
}

std::string build_deb(const std::string& folder, std::string* log) {
  CommandResult built = run_command(
      {VELOMIR_CPACK_COMMAND, "-G", "DEB", "--config", VELOMIR_CPACK_CONFIG, "-B", folder});
  if (log) *log = built.output;
  if (built.status != 0) return {};
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".deb") return entry.path().string();
  }
  return {};
}

RunningWindow show_window(const std::string& binary) {
  RunningWindow result;
  e2e::Desktop desktop;
  // A server that answers nothing useful keeps the window on its start page, off the
  // network.
  e2e::TestServer server;
  server.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
  });
  server.start();
  e2e::Environment env = desktop.environment();
  env["VELOMIR_SERVER"] = server.origin();
  e2e::Process app({binary}, env, desktop.home());
  std::optional<std::string> window = desktop.find_window("VeloMir", 30s);
  if (window) {
    result.shown = true;
    result.wm_class = desktop.window_property(*window, "WM_CLASS");
    result.application_id = desktop.window_property(*window, "_GTK_APPLICATION_ID");
    desktop.close_window(*window);
    app.wait(10s);
  }
  result.log = app.stderr_text();
  return result;
}

}  // namespace velomir::packaging
