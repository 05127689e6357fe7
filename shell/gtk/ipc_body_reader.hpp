// Reads the body of a permitted bridge call from the engine's stream without blocking
// the UI thread, and without holding more than the bridge's limit.
#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>

#include "base/result.hpp"

namespace velomir::shell::gtk {

using BodyDone = std::function<void(Result<std::string> body)>;

// Takes ownership of `stream` (may be null: an empty body). `done` runs once, on the
// thread-default main context of the caller: with the whole body, or with the bridge's
// too-large error as soon as the body passes the limit (the rest is never read), or with
// a read error.
void read_call_body(GInputStream* stream, BodyDone done);

}  // namespace velomir::shell::gtk
