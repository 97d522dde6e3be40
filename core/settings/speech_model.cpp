/*
 * Turns a speech model into its settings text and back through one table, so a new model needs a
 * row here for both directions.
 */
#include "core/settings/speech_model.h"

#include "core/settings/enum_text.h"

namespace vorla {
namespace {

constexpr EnumText<SpeechModel> kSpeechModelIds[] = {
    {SpeechModel::Large, "large"},
    {SpeechModel::Medium, "medium"},
    {SpeechModel::Small, "small"},
};

}  // namespace

std::string_view speech_model_id(SpeechModel model) {
  return text_of<SpeechModel>(kSpeechModelIds, model);
}

std::optional<SpeechModel> parse_speech_model(std::string_view id) {
  return value_of<SpeechModel>(kSpeechModelIds, id);
}

}  // namespace vorla
