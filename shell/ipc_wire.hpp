// The script bridge's wire constants, shared by the UI process and the web process
// extension (which includes nothing else of the app).
//
// A call is `GET velomir-ipc://localhost/<command>` with its arguments percent-encoded
// in one request header: `Velomir-Arguments` (JSON text) or `Velomir-Bytes` (raw bytes).
// A call never has a body: the engine can't hand every kind of body to the UI process
// safely, and a body travels into the UI process whole before anyone can look at it.
#pragma once

#include <cstddef>
#include <string_view>

namespace velomir::shell::ipc {

inline constexpr std::string_view kScheme = "velomir-ipc";
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kMethod = "GET";
inline constexpr std::string_view kArgumentsHeader = "Velomir-Arguments";
inline constexpr std::string_view kBytesHeader = "Velomir-Bytes";

// Generous for every command of the bridge: the decoded arguments may be this long.
inline constexpr std::size_t kMaxArgumentBytes = 1024 * 1024;
// The longest header that can carry that much: every byte percent-encoded. A longer one
// is refused before it is decoded.
inline constexpr std::size_t kMaxArgumentHeaderLength = 3 * kMaxArgumentBytes;

}  // namespace velomir::shell::ipc
