// The format preview: a format file run through the emulated printer into
// the canvas, the used part written as a 1-bit bitmap file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/interpreter/printer.h"
#include "preview/interpreter/printer_files.h"
#include "preview/render/canvas.h"
#include "preview/painter/canvas_painter.h"
#include "preview/render/picture_writer.h"

namespace ziva::preview {

struct PreviewResult {
  int code = kPreviewOk;
  int width = 0;   // 1280 on success
  int height = 0;  // 2000 on success
  UsedArea area;   // zeros unless the canvas held something
};

// Where each printed field and each refused command of the last run came
// from, as byte offsets into the format file, so that a viewer can lead from
// the picture back to the text. Offset -1: no command line (the printing).
struct PreviewReport {
  struct Field {
    FieldKind kind = FieldKind::kText;
    long offset = -1;
    FieldRect rect;
    int error = 0;
  };
  struct Refusal {
    long offset = -1;
    int error = 0;
  };
  std::vector<Field> fields;
  std::vector<Refusal> refusals;

  // One line per entry: "F <kind> <offset> <x> <y> <width> <height> <error>"
  // and "E <offset> <error>", each ended by LF.
  std::string text() const;
};

// The first command letter must stand among the first six characters.
bool isCommandFile(std::string_view bytes);

// A moment on the printer's clock.
struct ClockMoment {
  int year = 2000, month = 1, day = 18, hour = 18, minute = 32, second = 15;
};

class PreviewPipeline {
 public:
  PreviewPipeline();

  // Takes the finished canvas and its used area; returns a preview result code.
  using PictureOutput = std::function<int(const Canvas &, const UsedArea &)>;
  // The moment every run starts its clock at; none (the default): the fixed
  // reference moment, so that a preview is the same whenever it is made.
  // False, and nothing changed, for a moment no calendar has.
  bool setClock(std::optional<ClockMoment> moment);

  PreviewResult run(const std::string &formatPath, const std::string &picturePath, bool reset);
  // The same on bytes already in memory (an unreadable file reads as empty).
  PreviewResult runBytes(std::string_view format, const std::string &picturePath, bool reset);
  // The same with the picture handed to `output` instead of a file.
  PreviewResult run(const std::string &formatPath, const PictureOutput &output, bool reset);
  PreviewResult runBytes(std::string_view format, const PictureOutput &output, bool reset);

  // What is kept from one preview to the next only to save work; off, each
  // preview does all of it again (the pictures are the same either way).
  void setCaches(bool on);

  Canvas &canvas() { return canvas_; }
  EmulatedPrinter &printer() { return printer_; }
  StoreFiles &files() { return files_; }
  const PreviewReport &report() const { return report_; }
  // Told of each field once the report holds it, with the byte offset of
  // the command line behind it (-1: none in this run's file). The printer's
  // own field listener belongs to the report.
  using ReportedFieldListener = std::function<void(const FieldEvent &field, int error, long offset)>;
  void setFieldListener(ReportedFieldListener l) { fieldListener_ = std::move(l); }

  static constexpr std::size_t kSendPiece = 400;
  static const char *const kBuiltinFontName;

 private:
  void initialise();

  Canvas canvas_;
  CanvasPainter painter_{canvas_};
  StoreFiles files_;
  ReplyFile replies_;
  EmulatedPrinter printer_;
  PreviewReport report_;
  ReportedFieldListener fieldListener_;
  std::optional<ClockMoment> clock_;
  bool caches_ = true;
  // The fresh store once the built-in face was downloaded into it: a run
  // with reset puts it back instead of downloading the face again.
  std::optional<StoreFiles::Snapshot> withFont_;
  long commandOffset_ = -1;             // the command being sent, -1 while printing
  std::vector<long> storedLineOffset_;  // stored format line n - 1 -> offset
};

// The one pipeline of the library (all state is library-wide).
PreviewPipeline &libraryPipeline();

}  // namespace ziva::preview
