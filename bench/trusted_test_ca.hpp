// A throw-away certificate authority that the benchmark's programs trust the way a user's
// own CA is trusted, without loosening any certificate check: in the NSS database under
// the benchmark's home (which Chromium reads, for every profile) and as SSL_CERT_FILE
// (which VeloMir's connection check reads). Its server certificate is for 127.0.0.1.
#pragma once

#include <string>

#include "base/result.hpp"
#include "tests/e2e/harness.hpp"

namespace velomir::bench {

struct TrustedTestCa {
  std::string ca_file;           // PEM
  std::string certificate_file;  // the server's, signed by the CA
  std::string key_file;          // the server's private key
  e2e::Environment env;          // for every contender alike: SSL_CERT_FILE
};

// Makes the CA and the server certificate in `folder` (which must exist) and adds the CA
// to $HOME/.pki/nssdb of `home`. Fails when openssl or NSS's certutil (Debian:
// libnss3-tools) is missing or fails.
Result<TrustedTestCa> trust_test_ca(const std::string& folder, const std::string& home);

}  // namespace velomir::bench
