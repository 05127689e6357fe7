#include "app/test_support/test_certificates.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace velomir::test_support {
namespace {

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

TestCertificates TestCertificates::create() {
  std::string folder_template =
      (std::filesystem::temp_directory_path() / "velomir-tls-XXXXXX").string();
  if (mkdtemp(folder_template.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  TestCertificates files;
  files.folder = folder_template;
  files.ca_file = files.folder + "/ca.pem";
  files.certificate_file = files.folder + "/server.pem";
  files.key_file = files.folder + "/server.key";
  const std::string ca_key = files.folder + "/ca.key";
  const std::string request = files.folder + "/server.csr";
  const std::string extensions = files.folder + "/server.ext";
  const std::string openssl = VELOMIR_OPENSSL_COMMAND;
  const std::string ec_key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

  run(openssl + " req -x509" + ec_key + " -keyout " + shell_quoted(ca_key) + " -out " +
      shell_quoted(files.ca_file) + " -days 2 -subj '/CN=VeloMir Test CA'" +
      " -addext basicConstraints=critical,CA:TRUE" +
      " -addext keyUsage=critical,keyCertSign,cRLSign");
  run(openssl + " req" + ec_key + " -keyout " + shell_quoted(files.key_file) + " -out " +
      shell_quoted(request) + " -subj '/CN=127.0.0.1'");
  std::ofstream(extensions) << "basicConstraints=CA:FALSE\n"
                               "keyUsage=critical,digitalSignature\n"
                               "extendedKeyUsage=serverAuth\n"
                               "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  run(openssl + " x509 -req -in " + shell_quoted(request) + " -CA " + shell_quoted(files.ca_file) +
      " -CAkey " + shell_quoted(ca_key) + " -CAcreateserial -days 2 -out " +
      shell_quoted(files.certificate_file) + " -extfile " + shell_quoted(extensions));
  return files;
}

void TestCertificates::remove() const {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace velomir::test_support
