// A throw-away self-signed server certificate for 127.0.0.1 and localhost, as a server
// set up in a hurry has: no authority vouches for it, so no system trusts it.
#pragma once

#include <string>

namespace velomir::test_support {

struct SelfSignedCertificate {
  std::string folder;
  std::string certificate_file;
  std::string key_file;

  // Throws std::runtime_error when openssl fails.
  static SelfSignedCertificate create();
  void remove() const;
};

}  // namespace velomir::test_support
