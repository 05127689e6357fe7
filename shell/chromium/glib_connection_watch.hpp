// Runs a DevToolsConnection from a GLib main context: its reads and writes happen in
// that context's loop, on the thread that iterates it (the connection's thread).
#pragma once

#include <glib.h>

#include "shell/chromium/devtools_connection.hpp"

namespace velomir::shell::chromium {

class GlibConnectionWatch {
 public:
  // Watches `connection` from `context` (nullptr: the default context). The connection
  // must outlive the watch.
  GlibConnectionWatch(DevToolsConnection& connection, GMainContext* context);
  ~GlibConnectionWatch();
  GlibConnectionWatch(const GlibConnectionWatch&) = delete;
  GlibConnectionWatch& operator=(const GlibConnectionWatch&) = delete;

 private:
  GSource* source_ = nullptr;
};

}  // namespace velomir::shell::chromium
