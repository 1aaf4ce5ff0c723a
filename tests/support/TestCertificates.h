#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandOutput.h"

namespace pelmorant::testing {

// A certificate authority made for one test with the openssl program: "<name>-ca.pem" and its
// key in `folder`.
inline std::filesystem::path MakeTestAuthority(const std::filesystem::path& folder, const std::string& name) {
  const auto base = (folder / name).string();
  CommandOutput("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=" + name +
                " Test Authority' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
                " -keyout '" +
                base + "-ca.key' -out '" + base + "-ca.pem' 2>&1");
  return base + "-ca.pem";
}

// A server certificate and key ("<name>.pem", "<name>.key") signed by the authority `name` of
// MakeTestAuthority, for the subject alternative names `names` ("DNS:localhost,IP:127.0.0.1").
struct TestServerCertificate {
  std::filesystem::path Certificate;
  std::filesystem::path Key;
};
inline TestServerCertificate MakeTestServerCertificate(const std::filesystem::path& folder,
                                                       const std::string& authority, const std::string& name,
                                                       const std::string& names) {
  const auto base = (folder / name).string();
  const auto ca = (folder / authority).string();
  std::ofstream(base + ".ext") << "subjectAltName=" << names << "\n";
  CommandOutput("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=" + name + "' -keyout '" +
                base + ".key' -out '" + base + ".csr' 2>&1");
  CommandOutput("openssl x509 -req -days 2 -in '" + base + ".csr' -CA '" + ca + "-ca.pem' -CAkey '" + ca +
                "-ca.key' -CAcreateserial -extfile '" + base + ".ext' -out '" + base + ".pem' 2>&1");
  return {base + ".pem", base + ".key"};
}

}  // namespace pelmorant::testing
