// The start page files, compressed into the executable at build time, with the
// script hash that every built-in HTML file's policy carries.
#pragma once

#include "shell/assets/asset_table.hpp"

namespace velomir::config {

// Keys "/index.html", "/start.css" and "/start.js". The table is built on
// first use and never changes.
const velomir::shell::AssetTable& builtin_assets();

}  // namespace velomir::config
