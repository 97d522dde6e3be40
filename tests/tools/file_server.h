#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/util/child_process.h"

namespace vorla::test {

struct TlsFiles {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// The loopback file server of file_server.py, run as a child process for the lifetime of
// this object (and never longer than `lifetime`). Throws when it cannot be started.
class FileServer {
 public:
  static std::unique_ptr<FileServer> start(
      const std::filesystem::path& root, const std::optional<TlsFiles>& tls = std::nullopt,
      std::chrono::seconds lifetime = std::chrono::seconds(120));
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;
  ~FileServer();

  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  const std::string& url() const { return url_; }

  // The paths requested so far, in order, once at least `at_least` have been seen (or
  // after `timeout`): the server logs a request before answering it, but the log may
  // reach this process after the answer.
  std::vector<std::string> requests(std::size_t at_least = 0,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Waits until the server has printed `line` ("GET /x", "STALL /stall-body/x").
  bool wait_for_line(std::string_view line,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  FileServer(ChildProcess process, int output);
  void read_output(int output);
  std::vector<std::string> requests_seen() const;

  ChildProcess process_;
  std::string url_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool output_closed_ = false;
  std::thread reader_;
};

}  // namespace vorla::test
