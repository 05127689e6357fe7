#include "bench/machine_notes.hpp"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <fstream>

#include "shell/gtk/core/renderer.hpp"

namespace velomir::bench {

namespace {

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown processor";
}

std::string memory_total() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  long kib = 0;
  in >> name >> kib;
  return std::to_string(kib / 1024 / 1024) + " GiB";
}

std::string version(unsigned major, unsigned minor, unsigned micro) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

}  // namespace

std::string machine_notes() {
  utsname name{};
  uname(&name);
  // A run pinned to some cores (taskset) says so: those are the cores it had.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::string pinned;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < sysconf(_SC_NPROCESSORS_ONLN)) {
    pinned = " (this run on " + std::to_string(CPU_COUNT(&allowed)) + " of them)";
  }
  std::string notes = cpu_model() + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores" + pinned + ", " +
                      memory_total() + ", Linux " + name.release + "; GTK " +
                      version(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()) +
                      ", WebKitGTK " +
                      version(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()) +
                      "; Xvfb; GPU render node: " + (shell::gtk::has_gpu_render_node() ? "yes" : "no");
  return notes;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return "load " + one + " " + five + " " + fifteen;
}

RendererSettings velomir_renderer_settings() {
  const shell::gtk::RendererChoice choice = shell::gtk::renderer_choice();
  RendererSettings settings;
  settings.description = std::string(choice.gsk_renderer ? std::string("GSK ") + choice.gsk_renderer : "GTK's renderer") +
                         " + hardware acceleration " + (choice.web_view_acceleration ? "always" : "never");
  if (choice.gsk_renderer) settings.env["GSK_RENDERER"] = choice.gsk_renderer;
  if (!choice.web_view_acceleration) settings.reference_args.push_back("--no-hardware-acceleration");
  return settings;
}

}  // namespace velomir::bench
