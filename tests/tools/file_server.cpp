/*
 * Runs a Python script as a child process and turns the lines it prints into state that a test can
 * wait on. A reader thread appends each line from the pipe to lines_ under mutex_ and signals
 * changed_, on which start, requests and wait_for_line wait. The end of the output sets
 * output_closed_, so that waiters give up at once when the child has died.
 */
#include "tests/tools/file_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vorla::test {
namespace {

constexpr std::chrono::seconds STOP_GRACE{5};

}  // namespace

std::unique_ptr<FileServer> FileServer::start(const std::filesystem::path& root,
                                              const std::optional<TlsFiles>& tls,
                                              std::chrono::seconds lifetime) {
  std::vector<std::string> arguments = {VORLA_FILE_SERVER_SCRIPT, "--root", root.string(),
                                        "--lifetime", std::to_string(lifetime.count())};
  if (tls) {
    arguments.insert(arguments.end(),
                     {"--cert", tls->certificate.string(), "--key", tls->key.string()});
  }

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot make a pipe for the file server");
  auto process = ChildProcess::start({.program = "python3",
                                      .arguments = std::move(arguments),
                                      .streams = {.output = output[1], .errors = STDERR_FILENO}});
  ::close(output[1]);
  // The parent's copy of the write end must be closed by now, or the reader would see no end of
  // file when the child exits.
  if (!process) {
    ::close(output[0]);
    throw std::runtime_error("cannot start python3 for the file server: " +
                             process.error().display());
  }

  std::unique_ptr<FileServer> server(new FileServer(std::move(*process), output[0]));
  std::unique_lock lock(server->mutex_);
  // The script's first line announces its port; an early exit closes the output and ends this wait
  // before the 20 seconds are up.
  const bool listening = server->changed_.wait_for(lock, std::chrono::seconds(20), [&] {
    return server->output_closed_ || !server->lines_.empty();
  });
  if (!listening || server->lines_.empty() || !server->lines_.front().starts_with("port ")) {
    // The destructor joins the reader, which needs this mutex to finish.
    lock.unlock();
    throw std::runtime_error("the file server did not start");
  }
  server->url_ = (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                 server->lines_.front().substr(std::string_view("port ").size());
  return server;
}

// The thread uses the mutex, the condition variable and lines_ at once, so reader_ has to stay the
// last member declared.
FileServer::FileServer(ChildProcess process, int output)
    : process_(std::move(process)), reader_([this, output] { read_output(output); }) {}

FileServer::~FileServer() {
  // Stopping the child comes first: the reader leaves its loop only when the pipe's write end
  // closes.
  process_.stop(STOP_GRACE);
  reader_.join();
}

void FileServer::read_output(int output) {
  FILE* stream = ::fdopen(output, "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  while (stream != nullptr && (length = ::getline(&line, &capacity, stream)) > 0) {
    std::lock_guard lock(mutex_);
    // The comparison counts as 1 when a newline ends the line, so the 7 characters of "GET /x\n"
    // are stored as 6.
    lines_.emplace_back(line, static_cast<std::size_t>(length) - (line[length - 1] == '\n'));
    changed_.notify_all();
  }
  std::free(line);
  if (stream != nullptr)
    std::fclose(stream);
  std::lock_guard lock(mutex_);
  output_closed_ = true;
  changed_.notify_all();
}

std::vector<std::string> FileServer::requests(std::size_t at_least,
                                              std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A timeout is no error here: the caller gets the requests seen so far, perhaps fewer than
  // at_least.
  changed_.wait_for(lock, timeout,
                    [&] { return output_closed_ || requests_seen().size() >= at_least; });
  return requests_seen();
}

// Call with mutex_ held, as lines_ grows on the reader thread.
std::vector<std::string> FileServer::requests_seen() const {
  std::vector<std::string> paths;
  for (const auto& line : lines_) {
    if (line.starts_with("GET "))
      paths.push_back(line.substr(4));
  }
  return paths;
}

bool FileServer::wait_for_line(std::string_view line, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const auto seen = [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); };
  changed_.wait_for(lock, timeout, [&] { return seen() || output_closed_; });
  return seen();
}

}  // namespace vorla::test
