// Addresses handed to the app from outside (`velomir ADDRESS`, the desktop entry's %u,
// or a later start that hands its address to the running app): an address of the web
// app opens in the window "main"; anything else is refused with one line on standard
// error. Such an address is nobody's click in the window, so nothing of it ever goes to
// the desktop's default handlers.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/allowed.hpp"
#include "base/result.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velomir::app {

// Whether the window was ever connected, and the address that waits for it until then.
// Both change under one lock, and what is opened is asked for under that lock too, so
// an address that comes while the connection is being recorded is either taken by it
// or opened after the connection's own navigation, never overtaken by it.
class AddressFromOutside {
 public:
  using Open = std::function<Result<void>(const url::Url& address)>;

  // Before the first connection: keeps `address` for it (a later one replaces it) and
  // answers nullopt. After it: answers open(address), run under the lock.
  std::optional<Result<void>> open_or_keep(const url::Url& address, const Open& open);

  // A connection is being recorded: `navigate` gets the address that waited for it (if
  // any) and runs under the lock; from now on addresses open at once.
  Result<void> connected(const std::function<Result<void>(const std::optional<url::Url>&)>& navigate);

  // Whether an address still waits for a connection.
  bool waiting() const;

 private:
  mutable std::mutex mutex_;
  bool connected_ = false;
  std::optional<url::Url> waiting_;
};

// Whether an address from outside may be shown in "main": a web page (http or https) of
// an origin the connection admitted. Decides only; hands nothing to anyone.
bool may_open_from_outside(const url::Url& address, Allowed& allowed);

// Why an address of another site, or one the connection doesn't admit, is refused.
inline constexpr const char* kNotOfTheWebApp = "not an address of the web app";

// Writes the one line that says `address` was not opened and why, on standard error,
// and answers it as the error (control characters in the address are escaped, so a line
// stays one line).
Error refuse_address(const std::string& address, const std::string& reason);

// The shell's open handler. Opens an address of the web app in "main"; before the first
// connection keeps it, starts an attempt unless one runs, and leaves it to the
// connection to open it. Refuses anything else at once, with the error as its line.
Result<void> open_address(const shell::AppHandle& app, const std::string& address);

}  // namespace velomir::app
