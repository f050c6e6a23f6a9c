/*
 * Builds a line's head and end from the main window's codes and wraps a command line, tokens
 * translated, between them.
 */
#include "files/line_framing.h"

#include "shell/command_compose.h"

namespace vastrel::files {

LineFrame LineFrameOf(const FrameCodes &codes) {
  return {ComposeCommand({}, codes.before1, codes.middle1, {}, {}, codes.networkNumber),
          TranslateTokens(codes.after1)};
}

QString FrameCommandLine(const FrameCodes &codes, QStringView line) {
  const LineFrame frame = LineFrameOf(codes);
  return frame.head + TranslateTokens(line.toString()) + frame.end;
}

}  // namespace vastrel::files
