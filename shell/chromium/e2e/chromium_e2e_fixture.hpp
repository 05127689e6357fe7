// What every Chromium end-to-end test stands on: a virtual desktop, the loop, the X
// server's view of the windows, and a fresh profile folder beside where the app keeps
// its WebKit profile.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/e2e/controlled_chromium.hpp"
#include "shell/chromium/e2e/protocol_loop.hpp"
#include "shell/chromium/e2e/virtual_desktop.hpp"
#include "shell/chromium/e2e/x11_windows.hpp"

namespace velomir::shell::chromium::e2e {

class ChromiumE2eTest : public testing::Test {
 protected:
  void SetUp() override;

  // $XDG_DATA_HOME/com.fennivox.velomir/chromium of the desktop; not made beforehand.
  std::string profile() const;
  // Launches, or fails the test (check with ASSERT_NE(..., nullptr)).
  std::unique_ptr<ControlledChromium> launch(const LaunchSettings& settings);
  // The page targets Chromium lists.
  std::vector<nlohmann::json> pages(ControlledChromium& chromium);
  // Waits until the process shows `count` windows; they are returned.
  std::vector<X11Window> wait_for_windows(ControlledChromium& chromium, std::size_t count);
  // Waits until the page of `session` has committed `url` and finished loading it.
  ::testing::AssertionResult wait_for_document(ControlledChromium& chromium, const SessionId& session,
                                               const std::string& url);
  // Runtime.evaluate in the page (promises awaited): the value, or an error text.
  Result<nlohmann::json> evaluate(ControlledChromium& chromium, const SessionId& session, const std::string& script);

  ProtocolLoop loop_;
  std::unique_ptr<VirtualDesktop> desktop_;
  std::unique_ptr<X11Windows> windows_;
};

}  // namespace velomir::shell::chromium::e2e
