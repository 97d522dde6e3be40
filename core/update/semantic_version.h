#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

// A Semantic Versioning 2.0.0 version number, ordered by its precedence: build metadata
// does not count, and a pre-release comes before the release it leads up to.
class SemanticVersion {
 public:
  // Empty unless `text` is exactly a valid version number ("1.2.3", "1.0.0-rc.1+abc").
  static std::optional<SemanticVersion> parse(std::string_view text);

  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const {
    return (*this <=> other) == std::strong_ordering::equal;
  }

  const std::string& text() const { return text_; }

 private:
  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::vector<std::string> pre_release_;
  std::string text_;
};

}  // namespace vorla
