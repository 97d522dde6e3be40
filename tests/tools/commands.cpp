#include "tests/tools/commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>

extern char** environ;

namespace vorla::test {

void run_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (auto& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + arguments.front());
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments.front() + " failed");
}

TestCertificates make_test_certificates(const std::filesystem::path& folder) {
  const auto file = [&](const char* name) { return (folder / name).string(); };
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

  std::ofstream(file("server.ext")) << "subjectAltName=IP:127.0.0.1\n"
                                       "extendedKeyUsage=serverAuth\n";
  run_command({"openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"),
               "-CAkey", file("ca.key"), "-CAcreateserial", "-days", "2", "-out",
               file("server.pem"), "-extfile", file("server.ext")});
  return {folder / "ca.pem", {folder / "server.pem", folder / "server.key"}};
}

}  // namespace vorla::test
