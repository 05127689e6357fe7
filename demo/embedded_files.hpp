// The demo web app's files (demo/www), compiled into the server.
#pragma once

#include <string_view>
#include <vector>

namespace velomir::demo {

struct EmbeddedFile {
  std::string_view name;  // file name inside demo/www, e.g. "index.html"
  std::string_view bytes;
};

const std::vector<EmbeddedFile>& embedded_files();

}  // namespace velomir::demo
