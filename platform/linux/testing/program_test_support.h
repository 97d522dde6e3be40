#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vorla::testing {

// A folder of fake programs that becomes the whole PATH while the object lives. Each fake
// appends its name and arguments to the folder's "calls" file.
class FakePrograms {
 public:
  FakePrograms()
      : folder_(std::filesystem::temp_directory_path() /
                ("vorla-fakes-" + std::to_string(getpid()))),
        saved_path_(getenv("PATH")) {
    std::filesystem::create_directories(folder_);
    setenv("PATH", folder_.c_str(), 1);
  }
  ~FakePrograms() {
    setenv("PATH", saved_path_.c_str(), 1);
    std::filesystem::remove_all(folder_);
  }

  // A fake `name` that records its call and exits with `exit_code`.
  void add(const std::string& name, int exit_code = 0) {
    add_script(name, "exit " + std::to_string(exit_code) + "\n");
  }

  // A fake `name` that records its call, then runs the shell `body` (PATH holds only the
  // fakes: name other programs by their full path).
  void add_script(const std::string& name, const std::string& body) {
    const auto path = folder_ / name;
    std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << calls_path().string()
                        << "'\n"
                        << body;
    chmod(path.c_str(), 0755);
  }

  const std::filesystem::path& folder() const { return folder_; }

  std::filesystem::path calls_path() const { return folder_ / "calls"; }

  // The calls so far, once they equal `expected` or ten seconds (real time) have passed.
  std::string calls_once(const std::string& expected) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string calls;
    while ((calls = read_calls()) != expected && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return calls;
  }

 private:
  std::string read_calls() const {
    std::ifstream in(calls_path());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path folder_;
  std::string saved_path_;
};

}  // namespace vorla::testing
