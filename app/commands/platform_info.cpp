/*
 * Builds the JSON that tells the settings page about this build and system. platform_info() fills
 * one object from the version, the graphics situation and the hotkey situation, and takes the
 * selectable hotkeys, languages, models and formatters as lists of id and label made by option()
 * and options(). The id is what code exchanges and the label is Norwegian text for the user.
 * Compile-time branches pick the macOS or Linux wording, and on Linux the hint also depends on the
 * session.
 */
#include "app/commands/platform_info.h"

#include <fmt/format.h>

#include <initializer_list>
#include <utility>

#include "core/settings/formatter.h"
#include "core/settings/hotkey.h"
#include "core/settings/language.h"
#include "core/settings/speech_model.h"
#include "platform/linux/portal/portal_trigger.h"

namespace vorla {
namespace {

using nlohmann::ordered_json;

#ifdef __APPLE__
constexpr std::string_view kOs = "macOS";
constexpr std::string_view kHotkeyHint =
    "Sett «Trykk Fn-tasten for» til «Gjør ingenting» under Tastatur i Systeminnstillinger, "
    "ellers åpner macOS sin egen diktering eller emoji-velger.";
#else
constexpr std::string_view kOs = "Linux";
constexpr std::string_view kHotkeyHint =
    "De fleste tastaturer sender ikke Fn-tasten videre til Linux; Høyre Ctrl virker på alle. "
    "Høyre Alt er AltGr på norsk tastatur og skriver @, {, [ og €, så hvert slikt tegn starter "
    "også en diktering.";
constexpr std::string_view kNoShortcutHint =
    "Dette skrivebordet lar ikke programmer lytte etter en hurtigtast. Knytt kommandoen "
    "«vorla toggle» til en tastatursnarvei i skrivebordets innstillinger, eller «vorla press» "
    "og «vorla release» for å holde tasten inne.";
#endif

// What the settings page says under the hotkeys.
std::string hotkey_hint(const HotkeySituation& hotkey) {
#ifndef __APPLE__
  // Under a session other than Wayland, and on macOS, control falls through to the fixed hint at
  // the end.
  if (hotkey.session == DesktopSession::Wayland) {
    // Without a working desktop shortcut there is no combination worth naming, so the user is
    // pointed to the command line words instead.
    if (!hotkey.desktop_shortcut)
      return std::string(kNoShortcutHint);
    return fmt::format(
        "Her bestemmer skrivebordet tastene. Vorla foreslår {} for valget over; du kan endre "
        "dem i skrivebordets innstillinger for tastatursnarveier.",
        portal_trigger_label(hotkey.hotkey));
  }
#endif
  return std::string(kHotkeyHint);
}

// A hotkey as the settings page names it: a PC keyboard has neither Option nor Command, so
// on Linux those two are named as the keys they are there.
std::string_view offered_label(Hotkey hotkey) {
#ifndef __APPLE__
  // These two overrides must come before the general label, which is the fallback for the
  // remaining keys.
  if (hotkey == Hotkey::RightOption)
    return "Høyre Alt (AltGr)";
  if (hotkey == Hotkey::RightCommand)
    return "Høyre Super (Windows-tasten)";
#endif
  return hotkey_label(hotkey);
}

// A braced list of pairs that start with strings becomes a JSON object, here with "id" ahead of
// "label".
ordered_json option(std::string_view id, std::string_view label) {
  return {{"id", id}, {"label", label}};
}

// Keeps the order of `entries`, which is the order the page receives. Ids come from the `id`
// function rather than being typed beside the labels, so they cannot drift from the ones the
// settings code gives.
template <typename Value>
ordered_json options(std::initializer_list<std::pair<Value, std::string_view>> entries,
                     std::string_view (*id)(Value)) {
  ordered_json list = ordered_json::array();
  for (const auto& [value, label] : entries)
    list.push_back(option(id(value), label));
  return list;
}

}  // namespace

ordered_json platform_info(std::string_view version, const GraphicsSituation& graphics,
                           const HotkeySituation& hotkey) {
  ordered_json hotkeys = ordered_json::array();
  // Inside the loop `hotkey` is one offered key and hides the parameter; after it the name means
  // the whole situation again.
  for (const Hotkey hotkey : offered_hotkeys())
    hotkeys.push_back(option(hotkey_id(hotkey), offered_label(hotkey)));
  // Both arms of each conditional are wrapped in ordered_json because they need one common type. A
  // missing device or trigger becomes null, while an empty back end stays an empty string.
  return {
      {"os", kOs},
      {"gpu_backend", graphics.backend},
      {"gpu_device", graphics.device ? ordered_json(*graphics.device) : ordered_json(nullptr)},
      {"version", version},
      {"hotkeys", std::move(hotkeys)},
      {"languages", options<Language>({{Language::No, "Norsk bokmål"},
                                       {Language::Nn, "Norsk nynorsk"},
                                       {Language::En, "Engelsk"}},
                                      language_id)},
      {"models", options<SpeechModel>({{SpeechModel::Large, "Large (1,1 GB, best)"},
                                       {SpeechModel::Medium, "Medium (540 MB)"},
                                       {SpeechModel::Small, "Small (175 MB, raskest)"}},
                                      speech_model_id)},
      {"formatters",
       options<Formatter>({{Formatter::Rules, "Regler: tegnsetting og fyllord"},
                           {Formatter::Local, "Lokal språkmodell (Qwen3 4B, 2,5 GB nedlasting)"}},
                          formatter_id)},
      {"hotkey_hint", hotkey_hint(hotkey)},
      {"hotkey_trigger",
       hotkey.assigned_trigger ? ordered_json(*hotkey.assigned_trigger) : ordered_json(nullptr)},
  };
}

}  // namespace vorla
