// A throw-away certificate authority and a server certificate for 127.0.0.1 and
// localhost, made with the openssl command in a fresh temporary folder.
#pragma once

#include <string>

namespace velomir::test_support {

struct TestCertificates {
  std::string folder;
  std::string ca_file;           // PEM certificate of the CA (for SSL_CERT_FILE)
  std::string certificate_file;  // server certificate, signed by the CA
  std::string key_file;          // server private key

  // Throws std::runtime_error when openssl fails.
  static TestCertificates create();
  void remove() const;
};

}  // namespace velomir::test_support
