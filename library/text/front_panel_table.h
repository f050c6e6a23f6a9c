// Built-in table of the printer's front-panel texts, eight languages.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ziva::text {

// Column order of the table.
enum class FrontPanelLanguage : std::size_t {
  English,
  French,
  German,
  Spanish,
  Dutch,
  Italian,
  Danish,
  Polish,
};

inline constexpr int kFrontPanelEntryCount = 196;
inline constexpr std::size_t kFrontPanelLanguageCount = 8;

// The entry at `index` (0..195) in `language`; empty outside that range.
// Polish texts are Windows-1250, the others Windows-1252.
std::string_view frontPanelText(int index, FrontPanelLanguage language);

}  // namespace ziva::text
