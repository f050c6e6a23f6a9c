#include "preview/pipeline/preview_pipeline.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/files.h"
#include "preview/pipeline/builtin_font.h"
#include "protocol/builders.h"
#include "protocol/command.h"
#include "protocol/record_layouts.h"

namespace ziva::preview {

const char *const PreviewPipeline::kBuiltinFontName = "ZELCON";

namespace {

namespace layout = protocol::layout;
namespace text = layout::text_field;

constexpr char kEsc = 27;

// Where the command letter of the command starting at esc stands, or npos.
// The address is read as the emulated printer reads it.
std::size_t letterPosition(std::string_view bytes, std::size_t esc) {
  std::size_t p = esc + 1;
  if (p <= bytes.size()) p += protocol::addressLength(bytes.substr(p));
  if (p < bytes.size() && bytes[p] == '0') ++p;
  return p < bytes.size() ? p : std::string_view::npos;
}

long digitsAt(std::string_view s, std::size_t pos, std::size_t len) {
  if (pos > s.size() || s.size() - pos < len) return -1;
  long v = 0;
  for (char c : s.substr(pos, len)) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

struct Command {
  std::string_view bytes;                       // from ESC through the line end
  std::string_view text;                        // the same without the line end
  std::size_t letter = std::string_view::npos;  // index of the letter in bytes
  bool deviceDigit = false;                     // the "0" between address and letter
  std::string_view block;                       // binary block after it ("H", "V")
  bool terminated = true;                       // false for a last line with no line end
};

// Cuts the file into commands; with the binary block of "H" and "V".
template <typename Visit>
void forEachCommand(std::string_view file, Visit visit) {
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t esc = file.find(kEsc, pos);
    if (esc == std::string_view::npos) break;
    std::size_t end = file.find_first_of("\r\n", esc);
    Command c;
    if (end == std::string_view::npos) {
      c.bytes = c.text = file.substr(esc);
      c.terminated = false;
      pos = file.size();
    } else {
      std::size_t stop = end + 1;
      if (file[end] == '\r' && stop < file.size() && file[stop] == '\n') ++stop;
      c.bytes = file.substr(esc, stop - esc);
      c.text = file.substr(esc, end - esc);
      pos = stop;
    }
    c.letter = letterPosition(c.text, 0);
    c.deviceDigit = c.letter != std::string_view::npos &&
                    c.letter == 2 + protocol::addressLength(c.text.substr(1)) && c.text[c.letter - 1] == '0';
    // The printer reads command letters in either case; so must the reader,
    // or the block of a lower-case "h" or "v" would be read as commands.
    char letter = c.letter == std::string_view::npos
                      ? '\r'
                      : static_cast<char>(std::toupper(static_cast<unsigned char>(c.text[c.letter])));
    long n = -1;
    // "GV" and "A" carry blocks too: left in the stream they would be read as commands.
    const bool graphicDownload = letter == 'G' && c.letter + 1 < c.text.size() &&
                                 std::toupper(static_cast<unsigned char>(c.text[c.letter + 1])) == 'V';
    auto lengthField = [&](layout::Field f) { return digitsAt(c.text, c.letter + 1 + f.offset, f.width); };
    if (letter == 'H') n = lengthField(layout::file_download::kLength);
    if (letter == 'A') n = lengthField(layout::font_download::kLength);
    if ((letter == 'V' || graphicDownload) && c.text.size() >= 6) n = digitsAt(c.text, c.text.size() - 6, 6);
    if (n >= 0) {
      std::size_t len = std::min<std::size_t>(file.size() - pos, static_cast<std::size_t>(n) + 1);
      c.block = file.substr(pos, len);
      pos += len;
    }
    visit(c, letter);
  }
}

struct TextFontRecord {
  bool present = false;
  bool needed = false;
  std::string fontName;
  bool flag = false;
};

}  // namespace

bool isCommandFile(std::string_view bytes) {
  std::size_t esc = bytes.find(kEsc);
  if (esc == std::string_view::npos || esc >= 6) return false;
  std::size_t p = letterPosition(bytes, esc);
  return p < 6 && bytes[p] >= 'A' && bytes[p] <= 'Z';
}

std::string PreviewReport::text() const {
  std::string out;
  char line[128];
  for (const Field &f : fields) {
    std::snprintf(line, sizeof line, "F %s %ld %d %d %d %d %d\n", fieldKindName(f.kind), f.offset, f.rect.x,
                  f.rect.y, f.rect.width, f.rect.height, f.error);
    out += line;
  }
  for (const Refusal &r : refusals) {
    std::snprintf(line, sizeof line, "E %ld %d\n", r.offset, r.error);
    out += line;
  }
  return out;
}

PreviewPipeline::PreviewPipeline() : printer_(painter_, files_, replies_) {
  printer_.setCommandObserver([this](std::string_view, int error) {
    if (error) report_.refusals.push_back({commandOffset_, error});
  });
  printer_.setFieldListener([this](const FieldEvent &field, int error) {
    const long offset = field.line >= 1 && static_cast<std::size_t>(field.line) <= storedLineOffset_.size()
                            ? storedLineOffset_[static_cast<std::size_t>(field.line) - 1]
                            : -1;
    report_.fields.push_back({field.kind, offset, field.rect, error});
    if (error) report_.refusals.push_back({offset, error});
    if (fieldListener_) fieldListener_(field, error, offset);
  });
}

bool PreviewPipeline::setClock(std::optional<ClockMoment> moment) {
  if (moment && !isValidDateTime(moment->year, moment->month, moment->day, moment->hour, moment->minute,
                                 moment->second))
    return false;
  clock_ = moment;
  return true;
}

void PreviewPipeline::setCaches(bool on) {
  caches_ = on;
  canvas_.setTrackDrawnRows(on);
  painter_.setCaches(on);
  printer_.setCaches(on);
  files_.setKeepFresh(on);
  if (!on) withFont_.reset();
}

void PreviewPipeline::initialise() {
  files_.formatAndMount();
  // The canvas is cleared once, by the run that follows.
  printer_.reset();
}

PreviewResult PreviewPipeline::run(const std::string &formatPath, const std::string &picturePath,
                                   bool reset) {
  return run(
      formatPath,
      [&](const Canvas &canvas, const UsedArea &used) { return writePicture(canvas, used, picturePath); },
      reset);
}

PreviewResult PreviewPipeline::runBytes(std::string_view file, const std::string &picturePath, bool reset) {
  return runBytes(
      file,
      [&](const Canvas &canvas, const UsedArea &used) { return writePicture(canvas, used, picturePath); },
      reset);
}

PreviewResult PreviewPipeline::run(const std::string &formatPath, const PictureOutput &output, bool reset) {
  // A file refused (not a regular file, or beyond the bound) reads as one
  // that cannot be opened: empty.
  std::string bytes;
  (void)platform::readRegularFile(formatPath, platform::kFormatFileLimit, bytes);
  return runBytes(bytes, output, reset);
}

PreviewResult PreviewPipeline::runBytes(std::string_view file, const PictureOutput &output, bool reset) {
  PreviewResult result;
  if (reset) initialise();
  if (clock_)
    printer_.clock().setDateTime(clock_->year, clock_->month, clock_->day, clock_->hour, clock_->minute,
                                 clock_->second);
  // Without an earlier reset the store would have no writable volume.
  if (!files_.writable()) files_.formatAndMount();
  canvas_.clear();
  report_ = {};
  storedLineOffset_.clear();
  commandOffset_ = -1;
  TextFontRecord font;

  if (!file.empty() && !isCommandFile(file)) {
    result.code = kPreviewNotCommandFile;
  } else {
    // The scan: where formats begin and end, and the first text command's font.
    forEachCommand(file, [&](const Command &c, char letter) {
      if (letter == 'T' && !font.present) {
        font.present = true;
        std::string_view field = c.text.substr(c.letter + 1);
        font.fontName = std::string(layout::field(field, text::kFont));
        font.flag = layout::field(field, text::kFlag) == "1";
      }
      // A format whose only texts are "Y" fields needs the built-in font too.
      if (letter == 'Y') font.needed = true;
    });

    if (font.present || font.needed) {
      std::string_view face = builtinFont();
      bool downloaded = false;
      // After a reset the store is fresh, and so the same as when the face
      // was last downloaded into a fresh store: that store is put back.
      if (reset && withFont_) {
        files_.restore(*withFont_);
      } else {
        // A face an earlier run stored whole stays: storing it is most of a run's work.
        const std::optional<std::string> held = files_.read(kBuiltinFontName, kFileFont);
        if (!held || held->size() != face.size() + 1 || held->compare(1, std::string::npos, face) != 0) {
          auto download = protocol::downloadFont(protocol::Address{}, kBuiltinFontName, 0,
                                                 static_cast<int32_t>(face.size()));
          printer_.sendAll(download.bytes());
          printer_.sendAll(face);
          downloaded = true;
        }
      }
      // The download's payload is the ESC that ends its command, then the face;
      // a store that ran full part-way leaves a cut font, which is no font.
      const long whole = static_cast<long>(face.size()) + 1;
      bool stored = false;
      for (const auto &[name, size] : files_.list(kFileFont))
        stored = stored || (name == kBuiltinFontName && size == whole);
      if (!stored) {
        files_.remove(kBuiltinFontName, kFileFont);
        result.code = kPreviewNoFont;
      } else if (downloaded && reset && caches_) {
        withFont_ = files_.snapshot();
      }
      font.fontName = kBuiltinFontName;
      font.flag = false;
    }

    if (result.code == kPreviewOk) {
      std::string formatName;
      bool haveFormat = false;
      bool inFormat = false;
      auto execute = [&](const Command &c, char letter) {
        commandOffset_ = static_cast<long>(c.bytes.data() - file.data());
        // The lines a format stores, in order: a field's line number leads back here.
        if (letter == 'F') {
          inFormat = true;
          storedLineOffset_.clear();
        } else if (letter == 'K') {
          inFormat = false;
        } else if (inFormat && letter != 0 && std::strchr("BELTWYV", letter)) {
          storedLineOffset_.push_back(commandOffset_);
        }
        switch (letter) {
          case '\r':
          case '\n':
          case 'A':
          case 'P':
          case 'Q':
          case 'X':
          case 'Z':
            // Not run in a preview; but the printer refuses one without its
            // device digit, and so must the preview.
            if (!c.deviceDigit) printer_.sendAll(c.bytes);
            return;
          case 'F': {
            formatName = EmulatedPrinter::storedName(
                layout::field(c.text.substr(c.letter + 1), layout::file_name::kName));
            haveFormat = true;
            printer_.sendAll(c.bytes);
            return;
          }
          case 'T':
          case 'Y': {
            // A "Y" field holds a "T" field after its two mode digits.
            const std::size_t at =
                c.letter + 1 + (letter == 'Y' ? layout::second_text_field::kTextField.offset : 0);
            if (c.text.size() < at + text::kText.offset) break;  // too short to carry the fields
            std::string rewritten(c.bytes);
            char name[16];
            const int width = static_cast<int>(text::kFont.width);
            std::snprintf(name, sizeof name, "%-*.*s", width, width, font.fontName.c_str());
            rewritten.replace(at + text::kFont.offset, text::kFont.width, name, text::kFont.width);
            rewritten[at + text::kFlag.offset] = font.flag ? '1' : '0';
            printer_.sendAll(rewritten);
            return;
          }
          case 'G':
          case 'H':
          case 'V':
            printer_.sendAll(c.bytes);
            printer_.sendAll(c.block);
            return;
          default: break;
        }
        printer_.sendAll(c.bytes);
      };
      forEachCommand(file, [&](const Command &c, char letter) {
        execute(c, letter);
        // A last line without its line end would never reach the interpreter.
        if (!c.terminated) printer_.sendAll("\r\n");
      });
      std::string name =
          haveFormat ? formatName : EmulatedPrinter::storedName(layout::field(font.fontName, text::kFont));
      commandOffset_ = -1;
      const int printed = printer_.printFormat(name);
      if (printed) report_.refusals.push_back({-1, printed});
    }
  }

  if (result.code == kPreviewOk || result.code == kPreviewNotCommandFile) {
    UsedArea used = findUsedArea(canvas_);
    int written = output(canvas_, used);
    // An empty canvas reports zeros, not its search bounds.
    if (!used.empty()) result.area = used;
    if (result.code == kPreviewOk) result.code = written;
    if (result.code == kPreviewOk) {
      result.width = canvas_.width();
      result.height = canvas_.height();
    }
  }
  if (reset) files_.release();
  return result;
}

PreviewPipeline &libraryPipeline() {
  static PreviewPipeline pipeline;
  return pipeline;
}

}  // namespace ziva::preview
