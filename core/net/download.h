#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/net/download_error.h"
#include "core/util/clock.h"

namespace vorla {

struct DownloadSettings {
  // Bounds each blocking step of the exchange (connecting, waiting for the response head,
  // each stretch of the body without data), not the whole download.
  Clock::Duration step_timeout = std::chrono::seconds(60);
  // Measures the steps; tests pass a ManualClock.
  Clock* clock = &real_clock();
  // A stop requested on it ends the exchange within a fraction of a second, as
  // DownloadError::Stopped.
  std::stop_token stop = {};
};

// Told of a download's progress: the bytes of the current file received so far, and its
// whole size when that is known (0 when it is not).
using TransferProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// How a download's error texts name what it fetches.
struct DownloadNames {
  // The file, as in "Serveren svarte 404 for <file_name>".
  std::string_view file_name;
  // The file on this machine, as in "Kunne ikke skrive <stored_as>: <the system's text>".
  std::string_view stored_as;
};

// Where a download of `destination` is written until it is complete: the same path with
// its extension replaced by "part" (a name without one gets ".part").
std::filesystem::path part_file_path(const std::filesystem::path& destination);

// Fetches `url` (following up to 10 redirects) into `destination`, which must end up exactly
// `expected_size` bytes long and start with the bytes `starts_with` (any start when
// empty). Only https addresses are fetched, and plain http ones on this machine itself;
// that holds for every redirect too. The body streams into the part file beside the destination
// in 1 MiB blocks; `progress` hears the count at most once per 4 MiB and once more, with
// `expected_size`, after the part file has become the destination. Nothing but a
// complete file ever gets the destination's name, and no part file is left behind on
// failure. Blocks the calling thread.
DownloadResult<void> download_file(const std::string& url, const std::filesystem::path& destination,
                                   std::uint64_t expected_size, std::string_view starts_with,
                                   const DownloadNames& names, const TransferProgress& progress,
                                   const DownloadSettings& settings = {});

// Fetches `url` into `destination` as download_file does, for a file whose size is not
// known beforehand: any body that arrives whole and holds at most `max_size` bytes is taken;
// a longer one is cut off there (DownloadError::TooLarge). `progress` hears of every piece,
// with the size the server announced.
DownloadResult<void> download_package(const std::string& url,
                                      const std::filesystem::path& destination,
                                      std::uint64_t max_size, const DownloadNames& names,
                                      const TransferProgress& progress,
                                      const DownloadSettings& settings = {});

// Fetches `url` as download_file does (the same address rule, redirects and time-outs)
// and gives its body, which may be at most `max_size` bytes long. `name` names what is
// fetched in error texts. Blocks the calling thread.
DownloadResult<std::string> download_text(const std::string& url, std::uint64_t max_size,
                                          std::string_view name,
                                          const DownloadSettings& settings = {});

}  // namespace vorla
