// The emulated printer's serial input: a 400-byte input queue drained into a
// 1550-byte line buffer, cut into lines at LF (a CR ends a line too; the LF
// of a CR LF pair is not a second line). After a line that announces a
// payload, that many bytes pass through raw, never cut into lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ziva::preview {

class LineConsumer {
 public:
  virtual ~LineConsumer() = default;
  // A complete line without its line end. Returns the number of raw payload
  // bytes that follow it (0 for none).
  virtual long onLine(std::string_view line) = 0;
  virtual void onPayload(std::string_view bytes) = 0;
  // The payload announced last has been passed on whole.
  virtual void onPayloadEnd() = 0;
  virtual void onInputError(int code) = 0;
  // The end of a line too long to keep has arrived; head is its beginning.
  virtual void onLineDropped(std::string_view head) {}
};

class LineCutter {
 public:
  static constexpr std::size_t kQueueSize = 400;
  static constexpr std::size_t kLineBufferSize = 1550;
  static constexpr std::size_t kLongestLine = 281;
  static constexpr int kLineTooLong = 1036;
  // How much of a dropped line is kept to name it.
  static constexpr std::size_t kDroppedHead = 40;

  explicit LineCutter(LineConsumer &consumer) : consumer_(consumer) {}

  // Takes as many bytes as the input queue has room for and processes them.
  // Returns the number taken.
  std::size_t send(std::string_view bytes);
  // Sends all bytes through the queue, piece by piece.
  void sendAll(std::string_view bytes);

  void reset();

  // Raw bytes still owed to the line that ended last: its payload, and the LF
  // of a CR LF pair when that CR ended it. A router in front of several
  // printers sends these to the same printer before it cuts the next line.
  std::size_t owedBytes() const { return static_cast<std::size_t>(payloadLeft_) + (skipLf_ ? 1 : 0); }

 private:
  void drain();
  void process();

  LineConsumer &consumer_;
  std::string queue_;
  std::string buffer_;
  long payloadLeft_ = 0;
  bool skipLf_ = false;
  bool discarding_ = false;
  std::string droppedHead_;  // the beginning of the line being discarded
};

}  // namespace ziva::preview
