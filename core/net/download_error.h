#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorla {

// Why a download failed. `display()` gives the Norwegian text the user sees.
struct DownloadError {
  // The HTTP exchange failed: no connection, a time-out, a broken body, TLS.
  struct Network {
    std::string description;
    bool operator==(const Network&) const = default;
  };
  // The server answered with a status outside 200..=299.
  struct BadStatus {
    std::uint16_t code;
    std::string file_name;
    bool operator==(const BadStatus&) const = default;
  };
  // The body ended before, or ran past, the file's exact size.
  struct Incomplete {
    std::string file_name;
    bool operator==(const Incomplete&) const = default;
  };
  // The body ran past the most that a file of its kind, of no size known beforehand, may
  // hold; nothing more of it was fetched.
  struct TooLarge {
    std::string file_name;
    bool operator==(const TooLarge&) const = default;
  };
  // The disk refused: a folder, the file, a write or the rename.
  struct Write {
    std::string description;
    // The file as the text names it: "modellfilen", say.
    std::string stored_as;
    bool operator==(const Write&) const = default;
  };
  // The file arrived whole but is not the one that was pinned, or there was nothing to
  // check it against; it is not kept.
  struct Unverified {
    std::string file_name;
    std::string reason;
    bool operator==(const Unverified&) const = default;
  };

  // The address, or one a redirect led to, is not one files may come from: plain http
  // across the network, or another scheme altogether.
  struct InsecureUrl {
    std::string scheme;
    bool operator==(const InsecureUrl&) const = default;
  };
  // The body does not start the way a file of its format does: a web page (a network's
  // login page, an error page) of the expected size, say.
  struct WrongContent {
    std::string file_name;
    bool operator==(const WrongContent&) const = default;
  };

  // The program that was found or installed is not a regular file that may be run.
  struct NotExecutable {
    std::string path;
    bool operator==(const NotExecutable&) const = default;
  };

  // The program asked the download to stop (it is quitting); nothing of it is kept.
  struct Stopped {
    bool operator==(const Stopped&) const = default;
  };

  using Reason = std::variant<Network, BadStatus, Incomplete, TooLarge, Write, Unverified,
                              InsecureUrl, WrongContent, NotExecutable, Stopped>;

  // Any one reason is a DownloadError.
  template <typename R>
  requires std::is_constructible_v<Reason, R&&> DownloadError(R&& reason)
      : reason(std::forward<R>(reason)) {}

  Reason reason;

  template <typename Variant>
  bool is() const {
    return std::holds_alternative<Variant>(reason);
  }

  std::string display() const;

  bool operator==(const DownloadError&) const = default;
};

template <typename T>
using DownloadResult = std::expected<T, DownloadError>;

}  // namespace vorla
