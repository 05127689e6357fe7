// The messages a page's web process sends its web view about who asks: the engine
// doesn't say which frame asked for a dialog or for full screen, the web process does.
// Only the extension's own code sends them; page scripts can't.
#pragma once

namespace velomir::shell::gtk {

// Just before a document calls the engine for alert, confirm or prompt: the kind
// ("alert", "confirm", "prompt"), the document's origin, its address, and whether it
// is the top document.
inline constexpr const char* kDialogAnnouncedMessage = "velomir-dialog-announced";
inline constexpr const char* kDialogAnnouncedFormat = "(sssb)";
// Once that call has returned, whatever became of it. No parameters.
inline constexpr const char* kDialogReturnedMessage = "velomir-dialog-returned";

// A document's own element went full screen (not a frame holding one): its origin, its
// address, whether it is the top document.
inline constexpr const char* kFullScreenAskerMessage = "velomir-full-screen-asker";
inline constexpr const char* kFullScreenAskerFormat = "(ssb)";

inline constexpr const char* kAlertKind = "alert";
inline constexpr const char* kConfirmKind = "confirm";
inline constexpr const char* kPromptKind = "prompt";

}  // namespace velomir::shell::gtk
