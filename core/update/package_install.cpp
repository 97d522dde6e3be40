#include "core/update/package_install.h"

#include <fcntl.h>
#include <spdlog/fmt/fmt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/update/folder_swap.h"
#include "core/util/archive_reading.h"
#include "core/util/atomic_file.h"
#include "core/util/file_descriptor.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger update_log{"vorla_core::update"};

// A hidden sibling of `folder` with a fresh name.
std::filesystem::path sibling_of(const std::filesystem::path& folder, std::string_view role) {
  return folder.parent_path() /
         fmt::format(".{}.{}-{}", folder.filename().string(), role, random_name_suffix());
}

// The components of a relative path, ".." included; "." components and repeated or
// trailing slashes fall away.
std::vector<std::string_view> path_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".")
      parts.push_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return parts;
}

// The components of an entry's path, none for the folder itself ("./"); nothing for a path
// that is absolute or climbs with "..".
std::optional<std::vector<std::string>> components_of(std::string_view path) {
  if (path.starts_with('/'))
    return std::nullopt;
  std::vector<std::string> parts;
  for (const std::string_view part : path_parts(path)) {
    if (part == "..")
      return std::nullopt;
    parts.emplace_back(part);
  }
  return parts;
}

// Whether a link at `link_parts` (its path's components) that points to `target` leads to
// a place inside the folder. Only a relative target whose ".." components all come first
// and climb no higher than the folder does: the folders on the link's own way are real
// ones, and a way that only goes down from there, even through other links that stay
// inside, stays inside.
bool link_stays_inside(const std::vector<std::string>& link_parts, std::string_view target) {
  if (target.empty() || target.starts_with('/'))
    return false;
  const std::vector<std::string_view> parts = path_parts(target);
  const auto first_down =
      std::find_if(parts.begin(), parts.end(), [](std::string_view part) { return part != ".."; });
  const auto climbs = static_cast<std::size_t>(first_down - parts.begin());
  return std::find(first_down, parts.end(), "..") == parts.end() && climbs < link_parts.size();
}

// The staging folder, reached only through descriptors: each folder on an entry's way is
// opened without following links, so nothing lands outside it or through a link.
class StagingTree {
 public:
  static Result<StagingTree> create(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0755) != 0)
      return std::unexpected(entry_error(path.string(), errno));
    UniqueFd root(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root)
      return std::unexpected(entry_error(path.string(), errno));
    return StagingTree(std::move(root));
  }

  Result<void> add(archive* reader, archive_entry* entry) {
    const std::string name = archive_entry_pathname(entry);
    const auto parts = components_of(name);
    if (!parts)
      return fail("the package holds the path " + name + ", which leaves its folder");
    if (parts->empty()) {
      if (archive_entry_filetype(entry) == AE_IFDIR)
        return {};  // the folder itself, which the staging folder stands for
      return fail("the package holds " + name + " in place of its folder");
    }
    auto parent = VORLA_TRY(open_folders(*parts, parts->size() - 1, name));
    const char* last = parts->back().c_str();
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR:
        return add_folder(parent.get(), last, archive_entry_perm(entry), name);
      case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (target == nullptr || !link_stays_inside(*parts, target))
          return fail("the package holds the link " + name + ", which points out of its folder");
        if (::symlinkat(target, parent.get(), last) != 0)
          return std::unexpected(entry_error(name, errno));
        return {};
      }
      case AE_IFREG:
        if (archive_entry_hardlink(entry) == nullptr)
          return add_file(reader, entry, parent.get(), last, name);
        break;
      default:
        break;
    }
    return fail("the package holds " + name + ", which is no folder, file or link");
  }

 private:
  explicit StagingTree(UniqueFd root) : root_(std::move(root)) {}

  // Opens the first `count` components as folders, making those that are missing.
  Result<UniqueFd> open_folders(const std::vector<std::string>& parts, std::size_t count,
                                const std::string& name) const {
    UniqueFd folder(::dup(root_.get()));
    for (std::size_t i = 0; i < count && folder; ++i) {
      if (::mkdirat(folder.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
        return std::unexpected(entry_error(name, errno));
      folder = UniqueFd(::openat(folder.get(), parts[i].c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder)
      return std::unexpected(entry_error(name, errno));
    return folder;
  }

  static Result<void> add_folder(int parent, const char* last, mode_t mode,
                                 const std::string& name) {
    if (::mkdirat(parent, last, 0755) != 0 && errno != EEXIST)
      return std::unexpected(entry_error(name, errno));
    UniqueFd folder(::openat(parent, last, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder || ::fchmod(folder.get(), (mode & 0777) | 0700) != 0)
      return std::unexpected(entry_error(name, errno));
    return {};
  }

  static Result<void> add_file(archive* reader, archive_entry* entry, int parent, const char* last,
                               const std::string& name) {
    UniqueFd file(
        ::openat(parent, last, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
      return std::unexpected(entry_error(name, errno));
    if (auto written = write_entry_contents(reader, entry, file.get(), name); !written)
      return written;
    if (!file.close())
      return std::unexpected(entry_error(name, errno));
    return {};
  }

  UniqueFd root_;
};

Result<void> unpack_tree(const std::filesystem::path& package, StagingTree& tree) {
  auto reader = VORLA_TRY(open_archive(package));
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF)
      return {};
    if (status < ARCHIVE_WARN)
      return std::unexpected(archive_error(reader.get()));
    if (auto added = tree.add(reader.get(), entry); !added)
      return added;
  }
}

std::set<std::string> top_level_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

// What the unpacked package must be before it may replace `program_folder`.
Result<void> check_unpacked(const std::filesystem::path& staging,
                            const std::filesystem::path& program_folder,
                            const std::filesystem::path& required_file) {
  struct stat info {};
  if (::fstatat(AT_FDCWD, (staging / required_file).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0)
    return fail("the package holds no program " + required_file.string() + " that can run");
  const std::set<std::string> packed = top_level_names(staging);
  for (const std::string& name : top_level_names(program_folder)) {
    if (!packed.contains(name))
      return fail(program_folder.string() + " holds " + name +
                  ", which the package does not; it is not a folder of the program alone");
  }
  return {};
}

void remove_quietly(const std::filesystem::path& folder, std::string_view what) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (error)
    update_log->warn("could not remove {} {}: {}", what, folder.string(), error.message());
}

}  // namespace

Result<void> install_package(const std::filesystem::path& package,
                             const std::filesystem::path& program_folder,
                             const std::filesystem::path& required_file) {
  const std::filesystem::path staging = sibling_of(program_folder, "new");
  auto tree = StagingTree::create(staging);
  if (!tree)
    return fail("cannot unpack the update", tree.error());
  Result<void> ready = unpack_tree(package, *tree);
  if (ready)
    ready = check_unpacked(staging, program_folder, required_file);
  if (!ready) {
    remove_quietly(staging, "the unpacked update");
    return fail("cannot install the update", ready.error());
  }
  auto old_copy = swap_folders(staging, program_folder, sibling_of(program_folder, "old"));
  if (!old_copy) {
    remove_quietly(staging, "the unpacked update");
    return fail("cannot install the update", old_copy.error());
  }
  update_log->info("installed {} into {}", package.string(), program_folder.string());
  remove_quietly(*old_copy, "the old program");
  return {};
}

}  // namespace vorla
