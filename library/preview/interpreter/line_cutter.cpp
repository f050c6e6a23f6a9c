/*
 * Moves bytes from the bounded input queue into the line buffer and cuts them there. Each pass
 * hands the consumer complete lines, announced payload bytes and reports of over-long lines, then
 * erases what it used, so only an unfinished line stays buffered. The state kept between calls
 * (payloadLeft_, skipLf_, discarding_) lets a line end, a payload or a dropped line span several
 * sends.
 */
#include "preview/interpreter/line_cutter.h"

#include <algorithm>

namespace ziva::preview {

void LineCutter::reset() {
  queue_.clear();
  buffer_.clear();
  payloadLeft_ = 0;
  skipLf_ = false;
  discarding_ = false;
  droppedHead_.clear();
}

std::size_t LineCutter::send(std::string_view bytes) {
  std::size_t take = std::min(bytes.size(), kQueueSize - queue_.size());
  queue_.append(bytes.substr(0, take));
  drain();
  return take;
}

void LineCutter::sendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t n = send(bytes.substr(0, kQueueSize));
    if (n == 0) break;  // the line buffer refuses input: nothing more can go in
    bytes.remove_prefix(n);
  }
}

void LineCutter::drain() {
  while (!queue_.empty()) {
    if (buffer_.size() >= kLineBufferSize) {
      ++overflows_;  // "OUTLINE err" on the printer's diagnostic output
      return;
    }
    std::size_t n = std::min(queue_.size(), kLineBufferSize - buffer_.size());
    buffer_.append(queue_, 0, n);
    queue_.erase(0, n);
    process();
  }
}

void LineCutter::process() {
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    // A CR ended the previous line, so one LF right after it belongs to that line end, even when
    // the LF arrives in a later send.
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[pos] == '\n') {
        ++pos;
        continue;
      }
    }
    if (payloadLeft_ > 0) {
      // Payload bytes pass raw, never more than are owed; line ends inside them are not cut, and a
      // payload split over sends carries on here in the next pass.
      std::size_t n = std::min<std::size_t>(buffer_.size() - pos, static_cast<std::size_t>(payloadLeft_));
      consumer_.onPayload(std::string_view(buffer_).substr(pos, n));
      pos += n;
      payloadLeft_ -= static_cast<long>(n);
      if (payloadLeft_ == 0) consumer_.onPayloadEnd();
      continue;
    }
    std::size_t end = buffer_.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      // A line with no end yet that already reaches kLongestLine is reported once, and its bytes
      // are thrown away until its end arrives; e.g. 300 bytes without CR or LF give the error,
      // keep a 40-byte head and empty the buffer.
      if (buffer_.size() - pos >= kLongestLine) {
        if (!discarding_) {
          consumer_.onInputError(kLineTooLong);
          droppedHead_.assign(buffer_, pos, kDroppedHead);
        }
        discarding_ = true;
        pos = buffer_.size();
      }
      break;
    }
    skipLf_ = buffer_[end] == '\r';
    // The end of a discarded line has come: the consumer gets the head saved when discarding
    // began.
    if (discarding_) {
      discarding_ = false;
      consumer_.onLineDropped(droppedHead_);
    } else if (end - pos >= kLongestLine) {
      consumer_.onInputError(kLineTooLong);
      consumer_.onLineDropped(std::string_view(buffer_).substr(pos, kDroppedHead));
    } else {
      // The consumer may announce a payload; it begins after the line end.
      long payload = consumer_.onLine(std::string_view(buffer_).substr(pos, end - pos));
      // A negative count from the consumer means no payload.
      payloadLeft_ = std::max(payload, 0L);
    }
    // Skips the CR or LF; the LF of a CR LF pair is skipped through skipLf_ in the next round.
    pos = end + 1;
  }
  buffer_.erase(0, pos);
}

}  // namespace ziva::preview
