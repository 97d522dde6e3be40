#include "core/models/download.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/models/block_writer.h"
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

// One GET exchange: checks the final response's status before any of its body is read,
// creates the part file only for a success, streams the body into it and watches for
// steps that stall. A callback that gives up records why in `failure_`.
class Transfer {
 public:
  Transfer(CURL* handle, std::filesystem::path part_path, std::uint64_t expected_size,
           std::string_view file_name, const ProgressReporter& report,
           const DownloadSettings& settings)
      : handle_(handle),
        part_path_(std::move(part_path)),
        expected_size_(expected_size),
        file_name_(file_name),
        settings_(settings),
        writer_(report) {}

  // Runs the exchange to the end of the body; gives the number of bytes written to the
  // closed part file.
  DownloadResult<std::uint64_t> run(const std::string& url) {
    CURL* h = handle_;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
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
    // A body cut short by the server is judged by its size like any other: Incomplete.
    if (code != CURLE_OK && code != CURLE_PARTIAL_FILE)
      return std::unexpected(DownloadError::Network{description});
    if (writer_.is_open() && !writer_.finish())
      return std::unexpected(write_error(errno));
    return writer_.written();
  }

  bool created_part_file() const { return created_part_file_; }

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
      response_has_location_ = true;
    } else if (line == "\r\n" || line == "\n") {
      return on_head_end() ? line.size() : 0;
    }
    return line.size();
  }

  // The end of one response head. Interim answers and redirects that libcurl follows
  // pass by; the final answer must be a success before the part file is made.
  bool on_head_end() {
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || (status >= 300 && status < 400 && response_has_location_))
      return true;
    if (status > 299) {
      failure_ =
          DownloadError::BadStatus{static_cast<std::uint16_t>(status), std::string(file_name_)};
      return false;
    }
    if (!writer_.open(part_path_)) {
      failure_ = write_error(errno);
      return false;
    }
    created_part_file_ = true;
    return true;
  }

  std::size_t on_body(std::string_view bytes) {
    last_activity_ = settings_.clock->now();
    received_ += bytes.size();
    if (received_ > expected_size_) {
      // Longer than the file can be: no need to fill the disk to know that.
      failure_ = DownloadError::Incomplete{std::string(file_name_)};
      return 0;
    }
    if (!writer_.append(bytes)) {
      failure_ = write_error(errno);
      return 0;
    }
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

  static DownloadError write_error(int error_number) {
    return DownloadError::Write{os_error(error_number).message()};
  }

  CURL* handle_;
  std::filesystem::path part_path_;
  std::uint64_t expected_size_;
  std::string_view file_name_;
  const DownloadSettings& settings_;
  BlockWriter writer_;
  Clock::Instant last_activity_{};
  std::uint64_t received_ = 0;
  bool response_has_location_ = false;
  bool created_part_file_ = false;
  std::optional<DownloadError> failure_;
  char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace

DownloadResult<void> download_file(const std::string& url, const std::filesystem::path& destination,
                                   std::uint64_t expected_size, std::string_view file_name,
                                   const ProgressReporter& report,
                                   const DownloadSettings& settings) {
  auto handle = make_curl_easy();
  if (!handle)
    return std::unexpected(DownloadError::Network{handle.error().display()});

  log().info("downloading {} to {}", url, destination.string());
  const std::filesystem::path part_path = part_file_path(destination);
  Transfer transfer(handle->get(), part_path, expected_size, file_name, report, settings);
  auto written = transfer.run(url);
  if (written && *written != expected_size) {
    log().warn("{} ended after {} bytes instead of {}", url, *written, expected_size);
    written = std::unexpected(DownloadError::Incomplete{std::string(file_name)});
  }
  if (written && std::rename(part_path.c_str(), destination.c_str()) != 0)
    written = std::unexpected(DownloadError::Write{os_error(errno).message()});
  if (!written) {
    log().warn("download of {} failed: {}", url, written.error().display());
    if (transfer.created_part_file()) {
      std::error_code ignored;
      std::filesystem::remove(part_path, ignored);
    }
    return std::unexpected(std::move(written.error()));
  }
  log().info("downloaded {} ({} bytes)", destination.string(), expected_size);
  if (report)
    report(expected_size);
  return {};
}

}  // namespace vorla
