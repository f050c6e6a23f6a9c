// Where the emulated printer's replies go: the preview appends them to the
// reply file; the printer simulator plugs in its socket.
#pragma once

#include <string>
#include <string_view>

namespace ziva::preview {

class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // One whole reply: ESC, the reply text, LF.
  virtual void reply(std::string_view bytes) = 0;
};

// Appends every reply to a file ("outfile.txt" in the current directory).
class ReplyFile : public ReplySink {
 public:
  explicit ReplyFile(std::string path = "outfile.txt") : path_(std::move(path)) {}
  void reply(std::string_view bytes) override;

 private:
  std::string path_;
};

}  // namespace ziva::preview
