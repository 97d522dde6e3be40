#include "core/models/download.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/models/block_writer.h"
#include "core/models/download_url.h"
#include "core/models/hosts.h"
#include "core/models/model_file.h"
#include "core/util/curl.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constexpr long MAX_REDIRECTS = 10;
// libcurl's own receive buffer; the body is regrouped into whole blocks after it.
constexpr long RECEIVE_BUFFER_SIZE = 256 * 1024;

spdlog::logger& log() {
  static const auto logger = vorla::logger("vorla_core::models");
  return *logger;
}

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

// What one download expects of the file it fetches, and who hears of its pieces.
struct ExpectedFile {
  std::filesystem::path part_path;
  std::optional<std::uint64_t> size;  // none: whatever size the body has
  std::string_view starts_with;
  std::string_view name;
  const ChunkObserver* on_chunk = nullptr;
};

// One GET exchange, redirects not followed: checks the response's status before any of its
// body is read, creates the part file only for a success, streams the body into it and
// watches for steps that stall. A redirect's body is dropped and its target kept for the
// caller to check and follow. A callback that gives up records why in `failure_`.
class Transfer {
 public:
  Transfer(CURL* handle, const ExpectedFile& expected, const ProgressReporter& report,
           const DownloadSettings& settings)
      : handle_(handle), expected_(expected), settings_(settings), writer_(report) {}

  // Runs the exchange to the end of the body; gives the number of bytes written to the
  // closed part file (none for a redirect).
  DownloadResult<std::uint64_t> run(const std::string& url) {
    CURL* h = handle_;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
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
      return std::unexpected(DownloadError::Incomplete{std::string(expected_.name)});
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
    if (writer_.is_open() && !writer_.finish())
      return std::unexpected(write_error(errno));
    return writer_.written();
  }

  bool created_part_file() const { return created_part_file_; }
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
    if (!writer_.open(expected_.part_path)) {
      failure_ = write_error(errno);
      return false;
    }
    created_part_file_ = true;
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
      failure_ = DownloadError::WrongContent{std::string(expected_.name)};
      return 0;
    }
    received_ += bytes.size();
    if (expected_.size && received_ > *expected_.size) {
      // Longer than the file can be: no need to fill the disk to know that.
      failure_ = DownloadError::Incomplete{std::string(expected_.name)};
      return 0;
    }
    if (!writer_.append(bytes)) {
      failure_ = write_error(errno);
      return 0;
    }
    if (expected_.on_chunk)
      (*expected_.on_chunk)(received_, announced_size_);
    return bytes.size();
  }

  int on_progress() {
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
                                    std::string(expected_.name)};
  }

  static DownloadError write_error(int error_number) {
    return DownloadError::Write{os_error(error_number).message()};
  }

  CURL* handle_;
  const ExpectedFile& expected_;
  const DownloadSettings& settings_;
  BlockWriter writer_;
  Clock::Instant last_activity_{};
  std::uint64_t received_ = 0;
  std::uint64_t announced_size_ = 0;
  bool response_has_location_ = false;
  bool redirect_ = false;
  std::string redirect_target_;
  bool created_part_file_ = false;
  std::optional<DownloadError> failure_;
  char error_text_[CURL_ERROR_SIZE] = {};
};

// Fetches `url` into the part file, following up to MAX_REDIRECTS redirects, each of
// which must lead where files may come from. Gives the bytes written; the part file, if
// made, is left for the caller.
DownloadResult<std::uint64_t> fetch_following_redirects(CURL* handle, std::string url,
                                                        const ExpectedFile& expected,
                                                        const ProgressReporter& report,
                                                        const DownloadSettings& settings,
                                                        bool& created_part_file) {
  for (long redirects = 0;; ++redirects) {
    if (auto allowed = check_download_url(url); !allowed)
      return std::unexpected(std::move(allowed.error()));
    Transfer transfer(handle, expected, report, settings);
    auto written = transfer.run(url);
    created_part_file = created_part_file || transfer.created_part_file();
    if (!written || transfer.redirect_target().empty())
      return written;
    if (redirects == MAX_REDIRECTS) {
      return std::unexpected(
          DownloadError::Network{fmt::format("Maximum ({}) redirects followed", MAX_REDIRECTS)});
    }
    log().debug("{} redirects to {}", url, transfer.redirect_target());
    url = transfer.redirect_target();
  }
}

// Fetches `url` into `destination` by way of its part file, as `expected` says.
DownloadResult<std::uint64_t> download(const std::string& url,
                                       const std::filesystem::path& destination,
                                       const ExpectedFile& expected, const ProgressReporter& report,
                                       const DownloadSettings& settings) {
  auto handle = make_curl_easy();
  if (!handle)
    return std::unexpected(DownloadError::Network{handle.error().display()});

  log().info("downloading {} to {}", url, destination.string());
  bool created_part_file = false;
  auto written =
      fetch_following_redirects(handle->get(), url, expected, report, settings, created_part_file);
  if (written && expected.size && *written != *expected.size) {
    log().warn("{} ended after {} bytes instead of {}", url, *written, *expected.size);
    written = std::unexpected(DownloadError::Incomplete{std::string(expected.name)});
  }
  if (written && std::rename(expected.part_path.c_str(), destination.c_str()) != 0)
    written = std::unexpected(DownloadError::Write{os_error(errno).message()});
  if (!written) {
    log().warn("download of {} failed: {}", url, written.error().display());
    if (created_part_file) {
      std::error_code ignored;
      std::filesystem::remove(expected.part_path, ignored);
    }
    return written;
  }
  log().info("downloaded {} ({} bytes)", destination.string(), *written);
  return written;
}

}  // namespace

DownloadResult<void> download_file(const std::string& url, const std::filesystem::path& destination,
                                   std::uint64_t expected_size, std::string_view starts_with,
                                   std::string_view file_name, const ProgressReporter& report,
                                   const DownloadSettings& settings) {
  const ExpectedFile expected{part_file_path(destination), expected_size, starts_with, file_name};
  if (auto written = download(url, destination, expected, report, settings); !written)
    return std::unexpected(std::move(written.error()));
  if (report)
    report(expected_size);
  return {};
}

DownloadResult<void> download_package(const std::string& url,
                                      const std::filesystem::path& destination,
                                      std::string_view file_name, const ChunkObserver& on_chunk,
                                      const DownloadSettings& settings) {
  const ExpectedFile expected{part_file_path(destination), std::nullopt, {}, file_name, &on_chunk};
  if (auto written = download(url, destination, expected, {}, settings); !written)
    return std::unexpected(std::move(written.error()));
  return {};
}

}  // namespace vorla
