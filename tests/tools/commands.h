#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/file_server.h"

namespace vorla::test {

// Runs a program found on PATH with `arguments` (the program's name first) and waits for
// it; throws unless it exits with status 0.
void run_command(const std::vector<std::string>& arguments);

struct TestCertificates {
  std::filesystem::path authority;  // the test CA's certificate, to trust
  TlsFiles server;                  // a certificate for 127.0.0.1 signed by it, and its key
};

// Makes a fresh certificate authority and a server certificate in `folder` with openssl.
TestCertificates make_test_certificates(const std::filesystem::path& folder);

}  // namespace vorla::test
