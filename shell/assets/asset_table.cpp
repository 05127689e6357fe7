#include "shell/assets/asset_table.hpp"

#include <utility>

#include "shell/assets/brotli_decompress.hpp"

namespace velomir::shell {

AssetTable::AssetTable(std::vector<EmbeddedAsset> entries, std::vector<CspHash> global_hashes,
                       std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes)
    : global_hashes_(std::move(global_hashes)), page_hashes_(std::move(page_hashes)) {
  for (const EmbeddedAsset& entry : entries) entries_.emplace(entry.key, entry);
}

bool AssetTable::contains(std::string_view key) const { return entries_.contains(key); }

std::optional<std::vector<unsigned char>> AssetTable::get(std::string_view key) const {
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return brotli_decompress(found->second.data, found->second.size);
}

std::vector<CspHash> AssetTable::csp_hashes(std::string_view html_key) const {
  std::vector<CspHash> hashes = global_hashes_;
  auto page = page_hashes_.find(html_key);
  if (page != page_hashes_.end()) hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  return hashes;
}

std::vector<std::string_view> AssetTable::keys() const {
  std::vector<std::string_view> keys;
  keys.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) keys.push_back(key);
  return keys;
}

}  // namespace velomir::shell
