#include "app/test_support/self_signed_certificate.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace velomir::test_support {

SelfSignedCertificate SelfSignedCertificate::create() {
  std::string folder = (std::filesystem::temp_directory_path() / "velomir-self-signed-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  SelfSignedCertificate files{folder, folder + "/server.pem", folder + "/server.key"};
  const std::string command = std::string(VELOMIR_OPENSSL_COMMAND) +
                              " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                              " -keyout '" + files.key_file + "' -out '" + files.certificate_file +
                              "' -days 2 -subj '/CN=127.0.0.1'"
                              " -addext subjectAltName=IP:127.0.0.1,DNS:localhost >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return files;
}

void SelfSignedCertificate::remove() const {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace velomir::test_support
