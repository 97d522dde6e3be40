#pragma once

#include <string>
#include <variant>

namespace vorla {

// What the program is doing right now; shown by the window, the tray and the overlay.
namespace status {

struct Downloading {
  float progress;  // fraction of the current download batch, 0 to 1
  std::string file;
  bool operator==(const Downloading&) const = default;
};
struct Loading {
  bool operator==(const Loading&) const = default;
};
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Paused {
  bool operator==(const Paused&) const = default;
};
struct Recording {
  bool operator==(const Recording&) const = default;
};
struct Transcribing {
  bool operator==(const Transcribing&) const = default;
};
struct Formatting {
  bool operator==(const Formatting&) const = default;
};
struct Pasting {
  bool operator==(const Pasting&) const = default;
};
struct Error {
  std::string message;  // a Norwegian sentence for the user
  bool operator==(const Error&) const = default;
};

}  // namespace status

using Status = std::variant<status::Downloading, status::Loading, status::Idle, status::Paused,
                            status::Recording, status::Transcribing, status::Formatting,
                            status::Pasting, status::Error>;

// "downloading", "loading", ... "error".
std::string_view status_kind(const Status& status);

// The one-line Norwegian text of the tray's tooltip and status item.
std::string status_label(const Status& status);

// True while a dictation is under way: recording, transcribing, formatting or pasting.
bool is_dictating(const Status& status);

// Idle or paused: no dictation, setup or error under way.
bool is_idle_or_paused(const Status& status);

}  // namespace vorla
