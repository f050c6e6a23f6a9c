// Test helpers: write part of a canvas as a 1-bit BMP with a white margin
// and read it back with the real decoders installed on the machine.
#pragma once

#include <string>

#include "preview/render/canvas.h"

namespace ziva::testing {

// Writes the used area of the canvas plus `margin` white dots on every side;
// false when the canvas holds nothing or the file cannot be written.
bool writeCanvasBmp(const preview::Canvas &canvas, const std::string &path, int margin = 40);

// Standard output of a shell command (standard error discarded).
std::string commandOutput(const std::string &command);

// Decoded texts, one per line without the final line end; empty when nothing read.
std::string zbarRead(const std::string &path, const std::string &options = "");
std::string zxingRead(const std::string &path, const std::string &format);
std::string dmtxRead(const std::string &path);

// A fresh file name in the test's temporary folder.
std::string tempPath(const std::string &name);

}  // namespace ziva::testing
