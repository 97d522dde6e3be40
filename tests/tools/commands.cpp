/*
 * Runs outside programs for the tests and, with openssl, makes a short-lived certificate authority
 * and a server certificate for 127.0.0.1. A command that fails throws, so later steps do not run
 * on missing files.
 */
#include "tests/tools/commands.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "core/util/run_program.h"

namespace vorla::test {
namespace {

constexpr std::chrono::milliseconds COMMAND_LIMIT = std::chrono::minutes(1);

}  // namespace

// `arguments` must not be empty: its first entry is the program, and it names the program in the
// message when the run does not succeed.
void run_command(const std::vector<std::string>& arguments) {
  auto run = run_program(command_line(arguments), {.time_limit = COMMAND_LIMIT});
  if (!run)
    throw std::runtime_error(run.error().display());
  if (!run->succeeded())
    throw std::runtime_error(arguments.front() + " " + run->describe());
}

TestCertificates make_test_certificates(const std::filesystem::path& folder) {
  const auto file = [&](const char* name) { return (folder / name).string(); };
  // Shared by both keys; -nodes leaves them unencrypted, so openssl does not stop to ask for a
  // passphrase.
  const std::vector<std::string> new_key = {"-newkey", "ec", "-pkeyopt",
                                            "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> authority = {"openssl", "req", "-x509"};
  authority.insert(authority.end(), new_key.begin(), new_key.end());
  authority.insert(authority.end(),
                   {"-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2", "-subj",
                    "/CN=Vorla test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
  run_command(authority);

  std::vector<std::string> request = {"openssl", "req"};
  request.insert(request.end(), new_key.begin(), new_key.end());
  request.insert(request.end(), {"-keyout", file("server.key"), "-out", file("server.csr"), "-subj",
                                 "/CN=127.0.0.1"});
  run_command(request);

  // Clients match an IP address against subjectAltName. The stream is a temporary, so the file is
  // closed before openssl reads it.
  std::ofstream(file("server.ext")) << "subjectAltName=IP:127.0.0.1\n"
                                       "extendedKeyUsage=serverAuth\n";
  run_command({"openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"),
               "-CAkey", file("ca.key"), "-CAcreateserial", "-days", "2", "-out",
               file("server.pem"), "-extfile", file("server.ext")});
  return {folder / "ca.pem", {folder / "server.pem", folder / "server.key"}};
}

}  // namespace vorla::test
