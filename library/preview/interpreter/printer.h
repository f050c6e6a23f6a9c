// The emulated printer: its command interpreter, its state, and the printing
// of a stored format into the canvas.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/interpreter/field_events.h"
#include "preview/interpreter/line_cutter.h"
#include "preview/interpreter/printer_files.h"
#include "preview/interpreter/reply_sink.h"
#include "preview/render/dots.h"
#include "preview/render/text.h"  // the font error numbers
#include "preview/clock/clock.h"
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

// Told of each command line once it has been executed, with the error it
// raised (0 for none); a command that announces a payload is told of when
// its payload has arrived. A line that holds no command is told of with 0,
// a line dropped for its length by its beginning with 1036.
using CommandObserver = std::function<void(std::string_view line, int error)>;

class EmulatedPrinter : private LineConsumer {
 public:
  static constexpr int kMaxBarcodes = 20;
  static constexpr std::size_t kErrorListSize = 16;

  // The painter draws the printed fields; it must outlive the printer.
  EmulatedPrinter(FieldPainter &painter, PrinterFiles &files, ReplySink &replies);

  // Bytes as they would arrive on the serial line, in any chunking.
  std::size_t send(std::string_view bytes) { return input_.send(bytes); }
  void sendAll(std::string_view bytes) { input_.sendAll(bytes); }

  // Back to the state after power-up: no format open or active, no payload,
  // every variable at its default, the clock at the preview time, empty
  // error list. The file store is left as it is.
  void reset();

  // Prints the stored format: each field goes to the painter, then to the
  // field listener. Returns 0 or the error.
  int printFormat(const std::string &name);

  // Told after each label of a print run with its number (from 1) and the
  // error the label raised (the last, when several; 0 for none); false ends
  // the run there.
  using LabelDone = std::function<bool(long label, int error)>;
  // Prints the active format as the printer does on "GP": the quantity's
  // worth of labels (at least one; a "Q" line of the format counts), with the
  // format's elements loaded once, so counters advance from label to label
  // and on into the next run until the format is selected or changed again.
  // Returns the number of labels printed; error gets the first error.
  long printLabels(const LabelDone &done, int &error);

  void setFieldListener(FieldListener l) { fieldListener_ = std::move(l); }
  void setCommandObserver(CommandObserver o) { observer_ = std::move(o); }
  // Off, every print reads its fonts from the store again and every graphic
  // afresh (for comparison); on (the default), a font whose version is
  // unchanged is not read again, and the last graphics read are kept.
  void setCaches(bool on) {
    caches_ = on;
    fontsChecked_.clear();
    graphics_.clear();
  }
  // Told of "GP", before it is acknowledged; a printer that shows its labels
  // prints them from here (printLabels). Without one "GP" prints nothing.
  void setPrintRequest(std::function<void()> request) { printRequest_ = std::move(request); }

  // Forgets a line not yet ended, the rest of a payload still expected and
  // a format definition not yet ended, as when the sender went away in the
  // middle of one. What they were to replace stays as it was; the printer's
  // other state stays.
  void dropPartialInput();

  int lastError() const { return lastError_; }
  const std::vector<int> &errors() const { return errors_; }
  const std::string &activeFormat() const { return activeFormat_; }
  bool definingFormat() const { return formatHandle_ >= 0; }
  // See LineCutter::owedBytes.
  std::size_t owedBytes() const { return input_.owedBytes(); }
  bool paused() const { return paused_; }
  bool resumed() const { return resumed_; }
  long quantity() const { return quantity_; }
  VariableTables &variables() { return variables_; }
  ElementList &globalElements() { return globalElements_; }
  Clock &clock() { return clock_; }

  // A stored name: the leading run of letters, digits, blanks and "_" of a
  // name field (its width is the record layout's), trailing blanks removed.
  static std::string storedName(std::string_view field);

 private:
  long onLine(std::string_view line) override;
  void onPayload(std::string_view bytes) override;
  void onPayloadEnd() override;
  void onInputError(int code) override { fail(code); }
  void onLineDropped(std::string_view head) override;

  void fail(int code);
  void reply(const std::string &text);
  long outside(std::string_view cmd);
  long inside(std::string_view cmd);
  long startPayload(long length, int handle);
  // A download of (name, type): written aside, put in place when whole,
  // refused with error when the file cannot be made or stored whole.
  // A prefix (a graphic's header) goes into the file before the payload.
  long startDownload(const std::string &name, int type, int error, long length, std::string_view prefix = {});
  void finishDownload();
  // Replaces (name, type) with the closed temporary file.
  bool putInPlace(const std::string &temporary, const std::string &name, int type);
  void deleteAll();
  void request(std::string_view cmd);
  void deselectIfActive(const std::string &name);
  void finishGraphicUpdate();

  void printLine(std::string_view line, std::string_view payload, int lineNumber, int &barcodes,
                 const std::vector<std::string> &placedGraphics, ElementList &elements);
  void printText(std::string_view params, int line, int alignment, bool reverse, ElementList &elements);
  bool expandElements(std::string_view text, ElementList &elements, std::string &out);
  // width 0: as the raster's header or rows say.
  void placeGraphic(const std::string &name, std::string_view raster, int width, int line, int x, int y,
                    int rotation, int scale);
  ElementList formatElements(const std::string &name) const;
  // One label of a stored format; "E" lines only when defineElements.
  void printStored(const std::string &format, ElementList &elements, bool defineElements);
  void emit(FieldEvent &field);
  // The face bytes of a stored font, without the download's leading ESC.
  std::optional<std::string_view> fontBytes(const std::string &name);

  FieldPainter &painter_;
  PrinterFiles &files_;
  ReplySink &replies_;
  LineCutter input_;
  FieldListener fieldListener_;
  CommandObserver observer_;
  std::function<void()> printRequest_;
  int commandError_ = 0;
  std::string payloadCommand_;  // the command line whose payload is arriving

  int formatHandle_ = -1;
  std::string formatName_;
  bool formatWasActive_ = false;
  bool formatWriteFailed_ = false;
  std::string activeFormat_;

  enum class Payload { None, Download, Format, Discard, GraphicUpdate };
  Payload payloadKind_ = Payload::None;
  int payloadHandle_ = -1;
  struct Download {
    std::string name;
    int type = 0;
    int error = 0;  // reported when the file cannot be stored whole
    bool failed = false;
  };
  Download download_;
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
  // "V" graphics of the format being printed.
  struct Embedded {
    std::string_view raster;
    int width = 0;
  };
  std::map<std::string, Embedded> embedded_;
  // The active format as the last print run loaded it: its bytes, and its
  // elements with their counts.
  struct Loaded {
    std::string name;
    std::string bytes;
    ElementList elements;
  };
  std::optional<Loaded> loaded_;
  // Font bytes behind the renderer's faces; kept between prints while the
  // stored font is unchanged, so its face need not be loaded again.
  std::map<std::string, std::string> fonts_;
  // The version each font was read at; 0 (unknown): read during this print.
  std::map<std::string, uint64_t> fontsChecked_;
  bool caches_ = true;
  // Graphics read by the last prints, by their raster bytes and width.
  struct KeptGraphic {
    std::string raster;
    int width = 0;
    std::optional<Dots> dots;
  };
  static constexpr std::size_t kKeptGraphics = 8;
  static constexpr std::size_t kKeptGraphicBytes = 64 * 1024;
  std::vector<KeptGraphic> graphics_;
  std::size_t nextGraphic_ = 0;  // the one to replace once all are used
  const Dots *keptGraphic(std::string_view raster, int width);
};

}  // namespace ziva::preview
