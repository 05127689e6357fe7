#include "shell/acl/catalogue.hpp"

namespace velomir::shell::acl {

const CatalogueEntry* Catalogue::find(std::string_view owner) const {
  auto it = entries.find(owner);
  return it == entries.end() ? nullptr : &it->second;
}

}  // namespace velomir::shell::acl
