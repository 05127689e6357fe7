// The built-in file table: compressed files compiled into the executable, and the
// content-security hashes that travel with its HTML files.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::shell {

// One source of a content-security policy, e.g. "'sha256-…'", for script-src
// (kScript) or style-src (kStyle).
struct CspHash {
  enum class Kind { kScript, kStyle } kind;
  std::string source;
};

// One file as the build embedded it: `data` is a single Brotli stream. The
// table does not own the key or the bytes; they live in static storage.
struct EmbeddedAsset {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
};

class AssetTable {
 public:
  // `global_hashes` apply to every HTML file; `page_hashes` maps an HTML key to
  // the hashes of that file alone.
  AssetTable(std::vector<EmbeddedAsset> entries, std::vector<CspHash> global_hashes,
             std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes);

  bool contains(std::string_view key) const;

  // The decompressed file, or nothing when the key is absent (exact,
  // case-sensitive match) or the stored bytes are not a valid Brotli stream.
  // Decompresses anew on every call: the table stays small in memory.
  std::optional<std::vector<unsigned char>> get(std::string_view key) const;

  // The hashes a policy for `html_key` must carry: the global list first, then
  // that page's own list.
  std::vector<CspHash> csp_hashes(std::string_view html_key) const;

  // Keys in lexicographic order.
  std::vector<std::string_view> keys() const;

 private:
  std::map<std::string_view, EmbeddedAsset, std::less<>> entries_;
  std::vector<CspHash> global_hashes_;
  std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes_;
};

}  // namespace velomir::shell
