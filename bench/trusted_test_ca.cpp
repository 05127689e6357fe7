#include "bench/trusted_test_ca.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace velomir::bench {

namespace {

std::optional<std::string> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Runs a program (no shell between) and says whether it succeeded.
bool ran(const std::vector<std::string>& argv, const e2e::Environment& env) {
  int status = -1;
  e2e::run(argv, env, &status);
  return status == 0;
}

}  // namespace

Result<TrustedTestCa> trust_test_ca(const std::string& folder, const std::string& home) {
  std::optional<std::string> openssl = on_path("openssl");
  std::optional<std::string> certutil = on_path("certutil");
  if (!openssl) return fail("openssl is not installed");
  if (!certutil) return fail("NSS's certutil is not installed (Debian: libnss3-tools)");
  const e2e::Environment env{{"HOME", home}, {"PATH", "/usr/bin:/bin"}};

  TrustedTestCa trusted;
  trusted.ca_file = folder + "/ca.pem";
  trusted.certificate_file = folder + "/server.pem";
  trusted.key_file = folder + "/server.key";
  const std::string ca_key = folder + "/ca.key";
  const std::string request = folder + "/server.csr";
  const std::string extensions = folder + "/server.ext";
  const std::vector<std::string> ec_key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> make_ca{*openssl, "req", "-x509"};
  make_ca.insert(make_ca.end(), ec_key.begin(), ec_key.end());
  make_ca.insert(make_ca.end(), {"-keyout", ca_key, "-out", trusted.ca_file, "-days", "2", "-subj",
                                 "/CN=VeloMir Benchmark CA", "-addext", "basicConstraints=critical,CA:TRUE",
                                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  std::vector<std::string> make_request{*openssl, "req"};
  make_request.insert(make_request.end(), ec_key.begin(), ec_key.end());
  make_request.insert(make_request.end(),
                      {"-keyout", trusted.key_file, "-out", request, "-subj", "/CN=127.0.0.1"});
  std::ofstream(extensions) << "basicConstraints=CA:FALSE\n"
                               "keyUsage=critical,digitalSignature\n"
                               "extendedKeyUsage=serverAuth\n"
                               "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  if (!ran(make_ca, env) || !ran(make_request, env) ||
      !ran({*openssl, "x509", "-req", "-in", request, "-CA", trusted.ca_file, "-CAkey", ca_key, "-CAcreateserial",
            "-days", "2", "-out", trusted.certificate_file, "-extfile", extensions},
           env)) {
    return fail("openssl could not make the test certificates in " + folder);
  }

  const std::string database = home + "/.pki/nssdb";
  std::error_code error;
  std::filesystem::create_directories(database, error);
  if (error) return fail("cannot make " + database + ": " + error.message());
  // A database without a password, as Chromium makes one for a new user; the CA trusted
  // to name TLS servers (C), as a CA a user imports for web sites.
  if (!ran({*certutil, "-N", "-d", "sql:" + database, "--empty-password"}, env) ||
      !ran({*certutil, "-A", "-d", "sql:" + database, "-n", "VeloMir benchmark CA", "-t", "C,,", "-i",
            trusted.ca_file},
           env)) {
    return fail("certutil could not add the test CA to " + database);
  }
  trusted.env["SSL_CERT_FILE"] = trusted.ca_file;
  return trusted;
}

}  // namespace velomir::bench
