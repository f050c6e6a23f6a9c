// Puts the language texts of a caption table on a window's controls.
#pragma once

#include <span>

#include "shell/form1_captions.h"

class QWidget;

namespace vastrel {

// Each control named in `table` under `root` (menus, actions, buttons,
// frames, labels; a tab page gives its tab) shows its text.
void ApplyCaptionTable(QWidget *root, std::span<const CaptionText> table);

}  // namespace vastrel
