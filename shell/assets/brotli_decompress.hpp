#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace velomir::shell {

// Decodes one complete Brotli stream (RFC 7932). Nothing when the bytes are
// not exactly one valid stream (truncated, corrupt, or followed by extra bytes).
std::optional<std::vector<unsigned char>> brotli_decompress(const unsigned char* data,
                                                            std::size_t size);

}  // namespace velomir::shell
