// The message a web page sends its web view for each press of the user's (button, key,
// touch) that its top-level document received. A press in a frame sends none, so the
// UI process can tell a new-window request that the top document's own handler made
// from one a frame made: the engine doesn't say which frame asked.
#pragma once

namespace velomir::shell::gtk {

inline constexpr const char* kTopDocumentPressMessage = "velomir-top-document-press";

}  // namespace velomir::shell::gtk
