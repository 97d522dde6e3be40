#include "core/net/download.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/net/block_writer.h"
#include "core/net/curl.h"
#include "core/net/download_url.h"
#include "core/util/environment.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constexpr long MAX_REDIRECTS = 10;
// libcurl's own receive buffer; the body is regrouped into whole blocks after it.
constexpr long RECEIVE_BUFFER_SIZE = 256 * 1024;
constexpr const char* USER_AGENT = "Vorla";

constinit TargetLogger net_log{"vorla_core::net"};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A file of extra certificate authorities to trust beside the system's, from
// VORLA_CA_BUNDLE; none when unset.
std::optional<std::string> extra_ca_bundle() {
  return environment_value("VORLA_CA_BUNDLE");
}

// What one download expects of the body it fetches, and who hears of its pieces.
struct ExpectedBody {
  std::optional<std::uint64_t> size;  // none: whatever size the body has, up to the limit
  std::string_view starts_with;
  DownloadNames names;
  const TransferProgress* on_piece = nullptr;
  std::uint64_t size_limit = std::numeric_limits<std::uint64_t>::max();
};

// The disk's refusal, with the system's text for `error_number`.
DownloadError disk_refused(const DownloadNames& names, int error_number) {
  return DownloadError::Write{os_error(error_number).message(), std::string(names.stored_as)};
}

// Where the body of a successful response goes.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once the response is known to be a success, before its first byte. On false,
  // here and below, errno tells why.
  virtual bool open() = 0;
  virtual bool append(std::string_view bytes) = 0;
  virtual bool finish() = 0;
};

// The part file beside a download's destination, written in whole blocks.
class PartFileSink final : public BodySink {
 public:
  PartFileSink(std::filesystem::path path, const TransferProgress& progress,
               std::uint64_t expected_size)
      : path_(std::move(path)), writer_(progress, expected_size) {}

  bool open() override {
    created_ = writer_.open(path_);
    return created_;
  }
  bool append(std::string_view bytes) override { return writer_.append(bytes); }
  bool finish() override { return writer_.finish(); }

  const std::filesystem::path& path() const { return path_; }
  bool created() const { return created_; }

 private:
  std::filesystem::path path_;
  BlockWriter writer_;
  bool created_ = false;
};

// A small body kept in memory.
class TextSink final : public BodySink {
 public:
  bool open() override { return true; }
  bool append(std::string_view bytes) override {
    text_.append(bytes);
    return true;
  }
  bool finish() override { return true; }

  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// A download stopped on request (the program is quitting) is no fault worth a warning.
spdlog::level::level_enum failure_level(const DownloadError& error) {
  return error.is<DownloadError::Stopped>() ? spdlog::level::info : spdlog::level::warn;
}

// One GET exchange, redirects not followed: checks the response's status before any of its
// body is read, opens the sink only for a success, streams the body into it and watches
// for steps that stall. A redirect's body is dropped and its target kept for the caller
// to check and follow. A callback that gives up records why in `failure_`.
class Transfer {
 public:
  Transfer(CURL* handle, const ExpectedBody& expected, BodySink& sink,
           const DownloadSettings& settings)
      : handle_(handle), expected_(expected), settings_(settings), sink_(sink) {}

  // Runs the exchange to the end of the body; gives the number of bytes handed to the
  // finished sink (none for a redirect).
  DownloadResult<std::uint64_t> run(const std::string& url) {
    CURL* h = handle_;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Some hosts, GitHub's API among them, refuse requests that do not name their client.
    curl_easy_setopt(h, CURLOPT_USERAGENT, USER_AGENT);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_SIZE);
    curl_easy_setopt(
        h, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(settings_.step_timeout).count()));
    if (const auto ca_bundle = extra_ca_bundle()) {
      // The system's certificate folder stays in use beside this file.
      curl_easy_setopt(h, CURLOPT_CAINFO, ca_bundle->c_str());
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::body_callback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress_callback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    last_activity_ = settings_.clock->now();
    const CURLcode code = curl_easy_perform(h);
    const std::string description = error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(code);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (failure_)
      return std::unexpected(std::move(*failure_));
    // A body cut short by the server is Incomplete: of a file of known size, by its size
    // like any other.
    if (code == CURLE_PARTIAL_FILE && !expected_.size)
      return std::unexpected(DownloadError::Incomplete{std::string(expected_.names.file_name)});
    if (code != CURLE_OK && code != CURLE_PARTIAL_FILE)
      return std::unexpected(DownloadError::Network{description});
    if (redirect_) {
      char* target = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target);
      if (target == nullptr)
        return std::unexpected(bad_status());
      redirect_target_ = target;
      return 0;
    }
    if (sink_open_ && !sink_.finish())
      return std::unexpected(write_error(errno));
    return received_;
  }

  // Where the response sent the request on; empty unless it was a redirect.
  const std::string& redirect_target() const { return redirect_target_; }

 private:
  static std::size_t header_callback(char* data, std::size_t, std::size_t length, void* self) {
    return static_cast<Transfer*>(self)->on_header(std::string_view(data, length));
  }
  static std::size_t body_callback(char* data, std::size_t, std::size_t length, void* self) {
    return static_cast<Transfer*>(self)->on_body(std::string_view(data, length));
  }
  static int progress_callback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->on_progress();
  }

  std::size_t on_header(std::string_view line) {
    last_activity_ = settings_.clock->now();
    if (line.starts_with("HTTP/")) {
      response_has_location_ = false;
    } else if (starts_with_ignoring_case(line, "location:")) {
      // An empty or blank Location leads nowhere: the answer is then just its status.
      response_has_location_ = !trim(line.substr(std::string_view("location:").size())).empty();
    } else if (line == "\r\n" || line == "\n") {
      return on_head_end() ? line.size() : 0;
    }
    return line.size();
  }

  // The end of one response head. Interim answers pass by and a redirect is noted; any
  // other answer must be a success before the part file is made.
  bool on_head_end() {
    const long status = response_status();
    if (status < 200)
      return true;
    if (status >= 300 && status < 400 && response_has_location_) {
      redirect_ = true;
      return true;
    }
    if (status > 299) {
      failure_ = bad_status();
      return false;
    }
    if (!sink_.open()) {
      failure_ = write_error(errno);
      return false;
    }
    sink_open_ = true;
    curl_off_t length = -1;
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    announced_size_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    return true;
  }

  std::size_t on_body(std::string_view bytes) {
    last_activity_ = settings_.clock->now();
    if (redirect_)
      return bytes.size();
    if (!starts_as_expected(bytes)) {
      failure_ = DownloadError::WrongContent{std::string(expected_.names.file_name)};
      return 0;
    }
    received_ += bytes.size();
    // Longer than the file can be: no need to fill the disk to know that.
    if (expected_.size && received_ > *expected_.size) {
      failure_ = DownloadError::Incomplete{std::string(expected_.names.file_name)};
      return 0;
    }
    if (received_ > expected_.size_limit) {
      failure_ = DownloadError::TooLarge{std::string(expected_.names.file_name)};
      return 0;
    }
    if (!sink_.append(bytes)) {
      failure_ = write_error(errno);
      return 0;
    }
    if (expected_.on_piece)
      (*expected_.on_piece)(received_, announced_size_);
    return bytes.size();
  }

  int on_progress() {
    if (settings_.stop.stop_requested()) {
      failure_ = DownloadError::Stopped{};
      return 1;
    }
    if (settings_.clock->now() - last_activity_ < settings_.step_timeout)
      return 0;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(settings_.step_timeout).count();
    failure_ =
        DownloadError::Network{fmt::format("ingen data fra serveren på {} sekunder", seconds)};
    return 1;
  }

  // Whether the body so far, `bytes` being its next piece, agrees with the start the file
  // must have.
  bool starts_as_expected(std::string_view bytes) const {
    const std::string_view start = expected_.starts_with;
    if (received_ >= start.size())
      return true;
    const std::size_t compared = std::min(start.size() - received_, bytes.size());
    return bytes.substr(0, compared) == start.substr(received_, compared);
  }

  long response_status() const {
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  DownloadError bad_status() const {
    return DownloadError::BadStatus{static_cast<std::uint16_t>(response_status()),
                                    std::string(expected_.names.file_name)};
  }

  DownloadError write_error(int error_number) const {
    return disk_refused(expected_.names, error_number);
  }

  CURL* handle_;
  const ExpectedBody& expected_;
  const DownloadSettings& settings_;
  BodySink& sink_;
  bool sink_open_ = false;
  Clock::Instant last_activity_{};
  std::uint64_t received_ = 0;
  std::uint64_t announced_size_ = 0;
  bool response_has_location_ = false;
  bool redirect_ = false;
  std::string redirect_target_;
  std::optional<DownloadError> failure_;
  char error_text_[CURL_ERROR_SIZE] = {};
};

// Fetches `url` into `sink`, following up to MAX_REDIRECTS redirects, each of which must
// lead where files may come from. Gives the bytes received; what the sink holds on
// failure is left for the caller.
DownloadResult<std::uint64_t> fetch_following_redirects(std::string url,
                                                        const ExpectedBody& expected,
                                                        BodySink& sink,
                                                        const DownloadSettings& settings) {
  auto handle = make_curl_easy();
  if (!handle)
    return std::unexpected(DownloadError::Network{handle.error().display()});
  for (long redirects = 0;; ++redirects) {
    VORLA_TRY(check_download_url(url));
    Transfer transfer(handle->get(), expected, sink, settings);
    auto written = transfer.run(url);
    if (!written || transfer.redirect_target().empty())
      return written;
    if (redirects == MAX_REDIRECTS) {
      return std::unexpected(
          DownloadError::Network{fmt::format("Maximum ({}) redirects followed", MAX_REDIRECTS)});
    }
    net_log->debug("{} redirects to {}", url, transfer.redirect_target());
    url = transfer.redirect_target();
  }
}

// Fetches `url` into `destination` by way of its part file, as `expected` says; `progress`
// hears of each block written.
DownloadResult<std::uint64_t> download(const std::string& url,
                                       const std::filesystem::path& destination,
                                       const ExpectedBody& expected,
                                       const TransferProgress& progress,
                                       const DownloadSettings& settings) {
  net_log->info("downloading {} to {}", url, destination.string());
  PartFileSink part_file(part_file_path(destination), progress, expected.size.value_or(0));
  auto written = fetch_following_redirects(url, expected, part_file, settings);
  if (written && expected.size && *written != *expected.size) {
    net_log->warn("{} ended after {} bytes instead of {}", url, *written, *expected.size);
    written = std::unexpected(DownloadError::Incomplete{std::string(expected.names.file_name)});
  }
  if (written && std::rename(part_file.path().c_str(), destination.c_str()) != 0)
    written = std::unexpected(disk_refused(expected.names, errno));
  if (!written) {
    net_log->log(failure_level(written.error()), "download of {} failed: {}", url,
                 written.error().display());
    if (part_file.created()) {
      std::error_code ignored;
      std::filesystem::remove(part_file.path(), ignored);
    }
    return written;
  }
  net_log->info("downloaded {} ({} bytes)", destination.string(), *written);
  return written;
}

}  // namespace

std::filesystem::path part_file_path(const std::filesystem::path& destination) {
  return std::filesystem::path(destination).replace_extension("part");
}

DownloadResult<void> download_file(const std::string& url, const std::filesystem::path& destination,
                                   std::uint64_t expected_size, std::string_view starts_with,
                                   const DownloadNames& names, const TransferProgress& progress,
                                   const DownloadSettings& settings) {
  const ExpectedBody expected{expected_size, starts_with, names};
  VORLA_TRY(download(url, destination, expected, progress, settings));
  if (progress)
    progress(expected_size, expected_size);
  return {};
}

DownloadResult<void> download_package(const std::string& url,
                                      const std::filesystem::path& destination,
                                      std::uint64_t max_size, const DownloadNames& names,
                                      const TransferProgress& progress,
                                      const DownloadSettings& settings) {
  const ExpectedBody expected{std::nullopt, {}, names, &progress, max_size};
  VORLA_TRY(download(url, destination, expected, {}, settings));
  return {};
}

DownloadResult<std::string> download_text(const std::string& url, std::uint64_t max_size,
                                          std::string_view name, const DownloadSettings& settings) {
  TextSink text;
  // A body kept in memory is never written to disk, so nothing names it as stored.
  const ExpectedBody expected{std::nullopt, {}, {name, {}}, nullptr, max_size};
  if (auto received = fetch_following_redirects(url, expected, text, settings); !received) {
    net_log->log(failure_level(received.error()), "fetching {} failed: {}", url,
                 received.error().display());
    return std::unexpected(std::move(received.error()));
  }
  return text.take();
}

}  // namespace vorla
