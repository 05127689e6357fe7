// gzip encoding (RFC 1952) for test servers that send pre-compressed bodies.
#pragma once

#include <string>
#include <string_view>

namespace velomir::test_support {

std::string gzip(std::string_view data);

}  // namespace velomir::test_support
