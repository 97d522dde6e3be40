#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/settings/formatter.h"
#include "core/settings/hotkey.h"
#include "core/settings/language.h"
#include "core/settings/speech_model.h"
#include "core/util/error.h"

namespace vorla {

// The user's choices. A plain value: copied by readers, replaced whole by a save. The
// member order is the key order of the JSON form.
struct Settings {
  Hotkey hotkey = DEFAULT_HOTKEY;
  Language language = Language::No;
  SpeechModel model = SpeechModel::Large;
  Formatter formatter = Formatter::Rules;
  std::string vocabulary;  // free text; see vocabulary_terms
  bool use_gpu = true;
  bool play_sounds = true;
  bool paste_enabled = true;
  bool restore_clipboard = true;
  bool onboarded = false;

  bool operator==(const Settings&) const = default;
};

// The JSON object with all ten keys in order.
nlohmann::ordered_json settings_to_json(const Settings& settings);

// Reads the JSON object form. Missing keys take their defaults and unknown keys are
// skipped; a value of the wrong type or an unknown enumeration text is an error.
Result<Settings> settings_from_json(const nlohmann::ordered_json& json);

}  // namespace vorla
