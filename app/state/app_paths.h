#pragma once

#include <filesystem>

namespace vorla {

// Where the program keeps its files. Computed once at start-up; never changes.
struct AppPaths {
  std::filesystem::path data_folder;
  std::filesystem::path models_folder;
  std::filesystem::path settings_file;
  std::filesystem::path history_file;
  std::filesystem::path stats_file;
  std::filesystem::path speed_file;

  // The standard layout inside `data_folder`.
  static AppPaths inside(const std::filesystem::path& data_folder) {
    return {data_folder,
            data_folder / "models",
            data_folder / "settings.json",
            data_folder / "history.json",
            data_folder / "stats.json",
            data_folder / "speed.json"};
  }
};

}  // namespace vorla
