// A page's message (the text of its alert, confirm or prompt) as a dialog of the shell
// shows it, below a heading that names who asked: each line isolated as a page's text
// is beside a host, so no line can reorder or hide another or the heading, and the
// whole cut to a length a dialog can lay out at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velomir::shell {

// Far more than a dialog has room for; a page's message past it is cut, with "…".
inline constexpr std::size_t kMaxPageMessageBytes = 8 * 1024;

// `utf8` split at its line breaks (LF, CR LF, CR), each line through
// isolate_page_text, joined again with LF; empty lines stay.
std::string page_dialog_message(std::string_view utf8);

}  // namespace velomir::shell
