// The emulated printer: its command interpreter, its state, and the printing
// of a stored format into the canvas.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/interpreter/line_cutter.h"
#include "preview/interpreter/printer_files.h"
#include "preview/interpreter/reply_sink.h"
#include "preview/render/canvas.h"
#include "preview/render/text.h"
#include "preview/elements/clock.h"
#include "preview/elements/elements.h"
#include "preview/variables/variable_tables.h"

namespace ziva::preview {

// Error numbers of the emulated printer.
enum PrinterError : int {
  kErrNone = 0,
  kErrUnknownRequest = 1030,
  kErrUnknownDelete = 1031,
  kErrUnknownCommand = 1034,
  kErrNotInFormat = 1035,
  kErrNoActiveFormat = 1041,
  kErrTextRotation = 1045,
  kErrTooManyBarcodes = 1047,
  kErrFormatMissing = 1062,
  kErrFontCreate = 1063,
  kErrTextSwitch = 1064,
  kErrTextFontFlag = 1065,
  kErrElementMissing = 1071,
  kErrFileCreate = 1133,
  kErrFormatWrite = 3137,
  kErrFormatCreate = 4101,
};

// Draws one stored "B" record (the text after the marker); returns 0 or the
// emulated printer's error code.
using BarcodeDrawer = std::function<int(Canvas &, std::string_view record)>;

// Told of each command line once it has been executed, with the error it
// raised (0 for none); a command that announces a payload is told of when
// its payload has arrived.
using CommandObserver = std::function<void(std::string_view line, int error)>;

class EmulatedPrinter : private LineConsumer {
 public:
  static constexpr int kMaxBarcodes = 20;
  static constexpr std::size_t kErrorListSize = 16;

  EmulatedPrinter(Canvas &canvas, PrinterFiles &files, ReplySink &replies);

  // Bytes as they would arrive on the serial line, in any chunking.
  std::size_t send(std::string_view bytes) { return input_.send(bytes); }
  void sendAll(std::string_view bytes) { input_.sendAll(bytes); }

  // Back to the state after power-up: no format open or active, no payload,
  // every variable at its default, the clock at the preview time, empty
  // error list. The file store is left as it is.
  void reset();

  // Prints the stored format into the canvas. Returns 0 or the error.
  int printFormat(const std::string &name);

  void setBarcodeDrawer(BarcodeDrawer d) { drawBarcode_ = std::move(d); }
  void setCommandObserver(CommandObserver o) { observer_ = std::move(o); }

  // Forgets a line not yet ended, the rest of a payload still expected and
  // a format definition not yet ended, as when the sender went away in the
  // middle of one. A payload file keeps what arrived; the printer's other
  // state stays.
  void dropPartialInput();

  int lastError() const { return lastError_; }
  const std::vector<int> &errors() const { return errors_; }
  const std::string &activeFormat() const { return activeFormat_; }
  bool definingFormat() const { return formatHandle_ >= 0; }
  bool paused() const { return paused_; }
  bool resumed() const { return resumed_; }
  long quantity() const { return quantity_; }
  VariableTables &variables() { return variables_; }
  ElementList &globalElements() { return globalElements_; }
  Clock &clock() { return clock_; }
  TextRenderer &textRenderer() { return text_; }

  // A stored name: the leading run of letters, digits, blanks and "_",
  // at most max characters, trailing blanks removed.
  static std::string storedName(std::string_view field, std::size_t max);

 private:
  long onLine(std::string_view line) override;
  void onPayload(std::string_view bytes) override;
  void onPayloadEnd() override;
  void onInputError(int code) override { fail(code); }

  void fail(int code);
  void reply(const std::string &text);
  long outside(std::string_view cmd);
  long inside(std::string_view cmd);
  long startPayload(long length, int handle);
  void deleteAll();
  void request(std::string_view cmd);
  void deselectIfActive(const std::string &name);
  void finishGraphicUpdate();

  struct Field;
  void printLine(std::string_view line, std::string_view payload, int &barcodes,
                 const std::vector<std::string> &placedGraphics, ElementList &elements);
  void printText(std::string_view params, int alignment, bool reverse, ElementList &elements);
  bool expandElements(std::string_view text, ElementList &elements, std::string &out);
  void placeGraphic(std::string_view raster, int x, int y, int rotation, int scale);
  // The face bytes of a stored font, without the download's leading ESC.
  std::optional<std::string_view> fontBytes(const std::string &name);
  int drawBarcode(std::string_view record);

  Canvas &canvas_;
  PrinterFiles &files_;
  ReplySink &replies_;
  LineCutter input_;
  TextRenderer text_;
  BarcodeDrawer drawBarcode_;
  CommandObserver observer_;
  int commandError_ = 0;
  std::string payloadCommand_;  // the command line whose payload is arriving

  int formatHandle_ = -1;
  std::string formatName_;
  bool formatWasActive_ = false;
  bool formatWriteFailed_ = false;
  std::string activeFormat_;

  enum class Payload { None, File, Format, Discard, GraphicUpdate };
  Payload payloadKind_ = Payload::None;
  int payloadHandle_ = -1;
  std::string updateGraphicName_;
  std::string updateGraphicHeader_;
  std::string updateGraphicBytes_;

  bool paused_ = false;
  bool resumed_ = false;
  long quantity_ = 0;
  long totalPrints_ = 0;
  int lastError_ = 0;
  std::vector<int> errors_;
  Clock clock_;
  VariableTables variables_;
  ElementList globalElements_;
  // Elements given by "I" and "UE", per format.
  std::map<std::string, ElementList> formatVariableData_;
  std::map<std::string, std::string_view> embedded_;
  // Font bytes behind the renderer's faces; kept between prints while the
  // stored font is unchanged, so its face need not be loaded again.
  std::map<std::string, std::string> fonts_;
  std::map<std::string, bool> fontsChecked_;  // read from the store during this print  // "V" graphics of the format being printed
};

}  // namespace ziva::preview
