// Which language text each caption of the main window shows. The window
// walks this table at load and whenever the language changes; a control
// named here that the window does not carry (yet) is skipped.
#pragma once

#include <span>

namespace vastrel {

struct CaptionText {
  const char *control;  // objectName of the menu entry, frame, button or label
  int text;             // language text number
};

std::span<const CaptionText> Form1Captions();

}  // namespace vastrel
