// The WebKitGTK engine as a module of its own (libvelomir-webkit.so): the executable
// loads it only when that engine is chosen, so a start on the other engine maps none of
// GTK and WebKit. One C symbol hands over the engine's app record.
#pragma once

#include <memory>
#include <string_view>

namespace velomir::shell::detail {
struct AppCore;
}

namespace velomir::shell::gtk {

// The module's file name, and the name of its one entry point.
inline constexpr std::string_view kEngineModuleFile = "libvelomir-webkit.so";
inline constexpr const char* kEngineModuleEntry = "velomir_webkit_engine_app";

// Puts the engine's app record in `*app`; the caller has chosen GTK's renderer
// (core/renderer.hpp) before it loaded the module. A C++ value behind a C
// name: module and executable are built together, with one compiler and libstdc++.
using EngineModuleEntry = void (*)(std::shared_ptr<detail::AppCore>* app);

}  // namespace velomir::shell::gtk
