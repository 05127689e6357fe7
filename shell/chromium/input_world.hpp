// What the user does in a page, told by a world of the controller's own in every frame
// (an isolated world: the page's scripts share its document but none of its objects):
// trusted presses, clicked links to schemes the desktop handles, and in the top document
// whether it has the focus and is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velomir::shell::chromium {

// The isolated world's name, and the binding that only that world gets.
inline constexpr std::string_view kInputWorld = "velomir-input";
inline constexpr std::string_view kInputBinding = "__velomirInput";

std::string input_world_script();

// One report of the world, as its binding carries it.
struct InputReport {
  enum class Kind {
    kPress,    // a trusted key, button or touch press that acts (not Escape, not a lone modifier)
    kPresence, // the top document's focus and visibility (only a top document sends it)
    kRecheck,  // focus moved in a frame: the top document's state is asked anew
    kFollow,   // a trusted click on a link to a scheme the desktop handles, kept from Chromium
  } kind;
  bool focused = false;
  bool visible = false;
  std::string address;  // kFollow: the link's address
};

std::optional<InputReport> parse_input_report(std::string_view payload);

}  // namespace velomir::shell::chromium
