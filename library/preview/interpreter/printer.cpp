/*
 * Emulates the printer's command interpreter. Lines from the LineCutter reach onLine, which strips
 * the ESC and the address and passes the command to outside, or to inside while a format is being
 * stored. Downloads and format definitions are written to temporary files and renamed into place
 * only when whole, with their payload bytes going through onPayload until onPayloadEnd. Requests
 * answer through reply. Printing reads a stored format, splits it into records, and printLine
 * turns each record into FieldEvents that emit hands to the painter and the listener, with
 * elements expanded and fonts and graphics cached between prints.
 */
#include "preview/interpreter/printer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "preview/render/graphic.h"
#include "protocol/command.h"
#include "protocol/record_layouts.h"

namespace ziva::preview {

namespace {

namespace layout = protocol::layout;

constexpr char kEsc = 27;
constexpr char kSoh = 1;

// New files are written under these names and put in place only when whole,
// so a sender that goes away takes its unfinished file with it.
constexpr const char *kDownloadTemp = "_DLTMP";
constexpr const char *kFormatTemp = "_FMTMP";

// Commands may not create or replace files with these names, and file listings leave them out.
bool isTemporary(const std::string &name) { return name == kDownloadTemp || name == kFormatTemp; }

// The face of the barcodes' human-readable line, in the read-only store.
const std::string kReadableFace = "_ZELBARL";

// Unlike substr, a start past the end gives an empty view instead of throwing.
std::string_view cut(std::string_view s, std::size_t pos, std::size_t len = std::string_view::npos) {
  if (pos >= s.size()) return {};
  return s.substr(pos, len);
}

std::string_view cut(std::string_view s, layout::Field f) { return layout::field(s, f); }

// The parameters after a command's letters.
std::string_view afterLetters(std::string_view cmd, std::size_t letters) { return cut(cmd, letters); }

// A fixed-width decimal field: digits with an optional leading "-", blanks
// before the number allowed. False for anything else.
bool number(std::string_view s, long &out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // Only blanks in front are skipped: "  12" reads 12, while "12 " and "1-2" fail. More than nine
  // digits fail, so v always fits; e.g. "-000042" gives -42. An empty field or a lone "-" fails.
  bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 9) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = negative ? -v : v;
  return true;
}

// Nine digits at most, so the narrowed value always fits an int.
bool number(std::string_view s, int &out) {
  long v = 0;
  if (!number(s, v)) return false;
  out = static_cast<int>(v);
  return true;
}

// The six digits that end a command line; -1 when they are not digits.
long trailingLength(std::string_view cmd) {
  // E.g. a line ending "000128" gives 128; "   -12" parses but is negative, so it gives -1 too, as
  // does a line shorter than six characters.
  long v = -1;
  if (cmd.size() < 6 || !number(cmd.substr(cmd.size() - 6), v) || v < 0) return -1;
  return v;
}

// A name list is stored with its LF; the reply's own LF ends it.
std::string replyValue(std::string value) {
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string upperText(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = upper(c);
  return out;
}

// Strips only blanks and tabs, at both ends.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// "name blanks value": the name (up to 30 characters) and the rest.
void splitNameValue(std::string_view s, std::string &name, std::string &value) {
  // The name stops at the first blank and is cut to 30 characters; without a blank the whole text
  // is the name and the value stays empty. E.g. "SPEED   5" gives name SPEED and value 5.
  std::size_t blank = s.find(' ');
  name = std::string(s.substr(0, std::min<std::size_t>(blank, 30)));
  value.clear();
  if (blank == std::string_view::npos) return;
  s.remove_prefix(blank);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  value = std::string(s);
}

}  // namespace

// Keeps the leading run of letters, digits, blanks and underscores, stops at the first other
// character, then drops trailing blanks; e.g. "LABEL 1  ;x" gives "LABEL 1".
std::string EmulatedPrinter::storedName(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_')) break;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// input_ takes this printer as its consumer, and the global elements are backed by their store
// file, so reset can reload them.
EmulatedPrinter::EmulatedPrinter(FieldPainter &painter, PrinterFiles &files, ReplySink &replies)
    : painter_(painter),
      files_(files),
      replies_(replies),
      input_(*this),
      variables_(clock_, files.fileStore()),
      globalElements_(files.fileStore(), kGlobalElementsFile) {
  reset();
}

// Drops half-received input and unfinished files first, then returns the settings, errors and
// variables to their start and reloads the stored global elements; clearing loaded_ makes the next
// print define the format's elements again.
void EmulatedPrinter::reset() {
  dropPartialInput();
  formatName_.clear();
  formatWasActive_ = formatWriteFailed_ = false;
  activeFormat_.clear();
  paused_ = resumed_ = false;
  quantity_ = 0;
  lastError_ = 0;
  errors_.clear();
  clock_.setPreviewTime();
  variables_.loadDefaults();
  globalElements_.clear();
  globalElements_.load();
  formatVariableData_.clear();
  loaded_.reset();
}

// Records code both as the last error and as the current command's result; the error list keeps
// the newest kErrorListSize codes, dropping the oldest first.
void EmulatedPrinter::fail(int code) {
  lastError_ = code;
  commandError_ = code;
  if (errors_.size() >= kErrorListSize) errors_.erase(errors_.begin());
  errors_.push_back(code);
}

// Each reply is framed as ESC, the text, then LF.
void EmulatedPrinter::reply(const std::string &text) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.push_back(kEsc);
  bytes += text;
  bytes.push_back('\n');
  replies_.reply(bytes);
}

// Everything before the first ESC is ignored; after it come an address, then "0" and the command
// letters. The return is the number of payload bytes the cutter must pass raw.
long EmulatedPrinter::onLine(std::string_view line) {
  std::size_t esc = line.find(kEsc);
  if (esc == std::string_view::npos) {
    // No command on this line; a sender waiting for its answer still gets one.
    if (observer_ && !line.empty()) observer_(line, 0);
    return 0;
  }
  std::string_view cmd = line.substr(esc + 1);
  cmd.remove_prefix(protocol::addressLength(cmd));
  commandError_ = 0;
  // A command needs the "0" and at least one character after it.
  if (cmd.size() < 2 || cmd[0] != '0') {
    fail(kErrUnknownCommand);
    if (observer_) observer_(line, commandError_);
    return 0;
  }
  cmd.remove_prefix(1);
  // While a format is open, commands are stored into it rather than executed.
  long payload = formatHandle_ >= 0 ? inside(cmd) : outside(cmd);
  // A command with a payload reaches the observer only at onPayloadEnd, with whatever error the
  // payload left.
  if (payload > 0) {
    payloadCommand_ = std::string(line);
  } else if (observer_) {
    observer_(line, commandError_);
  }
  return payload;
}

void EmulatedPrinter::onLineDropped(std::string_view head) {
  // An over-long line reaches the observer by its head, with the cutter's error.
  if (observer_) observer_(head, LineCutter::kLineTooLong);
}

void EmulatedPrinter::dropPartialInput() {
  // Resetting the cutter forgets any payload bytes still owed; a download's temporary file then
  // goes, so its close result does not matter.
  input_.reset();
  if (payloadKind_ == Payload::Download) {
    files_.close(payloadHandle_);
    files_.remove(kDownloadTemp, download_.type);
  }
  // A format whose "K" will never come is not a format: the next sender's
  // commands would be stored into it. The format it was to replace stays.
  if (formatHandle_ >= 0) {
    files_.close(formatHandle_);
    files_.remove(kFormatTemp, kFileFormat);
    // A format that was active when its redefinition began becomes active again, as long as the
    // old one still exists.
    if (formatWasActive_ && files_.exists(formatName_, kFileFormat)) activeFormat_ = formatName_;
    formatHandle_ = -1;
    formatWasActive_ = false;
  }
  payloadKind_ = Payload::None;
  payloadHandle_ = -1;
  payloadCommand_.clear();
}

// The cutter passes length + 1 raw bytes; e.g. a length of 128 makes 129. A negative length starts
// no payload, and a kind left at None becomes Discard, so the bytes are read and dropped.
long EmulatedPrinter::startPayload(long length, int handle) {
  if (length < 0) return 0;
  payloadHandle_ = handle;
  if (payloadKind_ == Payload::None) payloadKind_ = Payload::Discard;
  return length + 1;
}

long EmulatedPrinter::startDownload(const std::string &name, int type, int error, long length,
                                    std::string_view prefix) {
  // download_ keeps the target name and type, and the error to report if anything fails; failed
  // starts false.
  download_ = Download{name, type, error, false};
  int h = -1;
  // An invalid name or a temporary name gets no file: its payload is still read and dropped, and
  // the error is recorded.
  if (checkStoreName(name) == kStoreOk && !isTemporary(name)) {
    files_.remove(kDownloadTemp, type);  // left by a download that never ended
    h = files_.create(kDownloadTemp, type);
  }
  if (h < 0) {
    fail(error);
    return startPayload(length, -1);
  }
  payloadKind_ = Payload::Download;
  // A prefix (a graphic's header) is written first; a failed write marks the download failed, but
  // its payload is still read.
  if (!prefix.empty() && !files_.write(h, prefix)) download_.failed = true;
  return startPayload(length, h);
}

void EmulatedPrinter::finishDownload() {
  // The file is renamed into place only if closing succeeded and no write failed; otherwise the
  // temporary goes and the download's own error is recorded.
  const bool whole = files_.close(payloadHandle_) && !download_.failed;
  if (!whole || !putInPlace(kDownloadTemp, download_.name, download_.type)) {
    files_.remove(kDownloadTemp, download_.type);
    fail(download_.error);
  }
}

bool EmulatedPrinter::putInPlace(const std::string &temporary, const std::string &name, int type) {
  // The old file of that name goes first, so the rename can give the new bytes that name.
  files_.remove(name, type);
  return files_.rename(temporary, name, type);
}

void EmulatedPrinter::onPayload(std::string_view bytes) {
  switch (payloadKind_) {
    case Payload::Download:
      // The rest of a payload that no longer fits is still taken, never stored.
      if (!download_.failed && !files_.write(payloadHandle_, bytes)) download_.failed = true;
      break;
    case Payload::Format:
      // A format payload is the embedded graphic bytes after a stored "V" line; a failed write
      // makes "K" drop the whole format.
      if (!formatWriteFailed_ && !files_.write(payloadHandle_, bytes)) formatWriteFailed_ = true;
      break;
    case Payload::GraphicUpdate:
      // A piece that would pass the store's capacity is dropped whole, while the payload is still
      // read to its end.
      if (updateGraphicBytes_.size() + bytes.size() <= StoreFiles::kCapacity)
        updateGraphicBytes_.append(bytes);
      break;
    default: break;
  }
}

void EmulatedPrinter::onPayloadEnd() {
  // Every finished payload, kept or not, reports its command to the observer with that command's
  // error.
  if (payloadKind_ == Payload::Download) finishDownload();
  if (payloadKind_ == Payload::GraphicUpdate) finishGraphicUpdate();
  payloadKind_ = Payload::None;
  payloadHandle_ = -1;
  if (observer_) observer_(payloadCommand_, commandError_);
  payloadCommand_.clear();
}

void EmulatedPrinter::deselectIfActive(const std::string &name) {
  if (activeFormat_ == name) activeFormat_.clear();
}

void EmulatedPrinter::deleteAll() {
  // Removes formats, graphics and fonts; files of other types stay.
  for (int type : {kFileFormat, kFileGraphic, kFileFont}) {
    for (const auto &[name, size] : files_.list(type)) files_.remove(name, type);
  }
  activeFormat_.clear();
  formatVariableData_.clear();
}

long EmulatedPrinter::outside(std::string_view cmd) {
  // Dispatches a command given outside a format definition on its first letter, upper-cased, and
  // often on the second; returns the payload length for commands that carry one, otherwise 0.
  const char letter = upper(cmd[0]);
  const char second = cmd.size() > 1 ? upper(cmd[1]) : '\0';
  switch (letter) {
    case '?':
    case 'N':
    case 'O': return 0;
    case 'A': {
      std::string_view p = afterLetters(cmd, 1);
      std::string name = storedName(cut(p, layout::font_download::kName));
      long length = -1;
      // A font download needs a readable, non-negative length; without one no payload is read.
      if (!number(cut(p, layout::font_download::kLength), length) || length < 0) {
        fail(kErrUnknownCommand);
        return 0;
      }
      return startDownload(name, kFileFont, kErrFontCreate, length);
    }
    case 'C': {
      std::string word = upperText(cmd);
      // The whole words are checked before the second letter alone, which makes CC pause and CR
      // resume.
      if (word.rfind("CINIT", 0) == 0) {
        deleteAll();
        paused_ = resumed_ = false;
        quantity_ = 0;
      } else if (word.rfind("CINEW", 0) == 0) {
        if (int e = variables_.reset()) fail(e);
        activeFormat_.clear();
        paused_ = resumed_ = false;
        quantity_ = 0;
      } else if (word.rfind("CIPROG", 0) == 0) {
        // Firmware programming is not emulated.
      } else if (second == 'C') {
        paused_ = true;
      } else if (second == 'R') {
        resumed_ = true;
        paused_ = false;
      } else {
        fail(kErrUnknownCommand);
      }
      return 0;
    }
    case 'D': {
      // The name starts after the two letters, with blanks and tabs trimmed.
      std::string name = trimmed(cut(cmd, 2));
      switch (second) {
        case 'A': files_.remove(storedName(cut(name, layout::file_name::kName)), kFileFont); break;
        // An unknown element name leaves the list unchanged and records no error.
        case 'E': globalElements_.remove(name); break;
        case 'F': {
          std::string format = storedName(cut(name, layout::file_name::kName));
          files_.remove(format, kFileFormat);
          // Deleting a format also drops its variable data and deselects it.
          formatVariableData_.erase(format);
          deselectIfActive(format);
          break;
        }
        case 'H': {
          // The third character is one hex digit giving the file type, and the name follows it;
          // e.g. "DHA" removes a file of type 10.
          int type = std::isxdigit(static_cast<unsigned char>(cut(cmd, 2, 1).empty() ? 'x' : cmd[2]))
                         ? std::stoi(std::string(1, cmd[2]), nullptr, 16)
                         : -1;
          if (type < 0) {
            fail(kErrUnknownDelete);
            break;
          }
          files_.remove(storedName(cut(trimmed(cut(cmd, 3)), layout::file_name::kName)), type);
          break;
        }
        case 'V':
          // An empty name removes every graphic.
          if (name.empty()) {
            for (auto &[n, size] : files_.list(kFileGraphic)) files_.remove(n, kFileGraphic);
          } else {
            files_.remove(storedName(cut(name, layout::file_name::kName)), kFileGraphic);
          }
          break;
        case 'X':
          if (int e = variables_.reset(name)) fail(e);
          break;
        // Clears both the error list and the last error.
        case 'Z':
          errors_.clear();
          lastError_ = 0;
          break;
        default: fail(kErrUnknownDelete); break;
      }
      return 0;
    }
    case 'F': {
      // Opens a format definition, and the commands that follow go to inside until "K". The target
      // format is deselected while it is rewritten, and formatWasActive_ remembers to select it
      // again.
      std::string name = storedName(cut(afterLetters(cmd, 1), layout::file_name::kName));
      if (checkStoreName(name) != kStoreOk || isTemporary(name)) {
        fail(kErrFormatCreate);
        return 0;
      }
      // A temporary left by an unfinished definition is removed first.
      files_.remove(kFormatTemp, kFileFormat);
      formatHandle_ = files_.create(kFormatTemp, kFileFormat);
      if (formatHandle_ < 0) {
        fail(kErrFormatCreate);
        return 0;
      }
      formatWasActive_ = activeFormat_ == name;
      deselectIfActive(name);
      formatName_ = name;
      formatWriteFailed_ = false;
      return 0;
    }
    case 'G':
      switch (second) {
        case 'E': {
          // Defines a global element; the list stores the change in its store file.
          if (int e = globalElements_.define(cut(cmd, 2))) fail(e);
          return 0;
        }
        case 'P':
          if (printRequest_) printRequest_();
          return 0;
        case 'Q': {
          long q = 0;
          // An unreadable or negative quantity leaves the old one in place.
          if (number(cut(afterLetters(cmd, 2), layout::quantity::kQuantity), q) && q >= 0) quantity_ = q;
          return 0;
        }
        case 'V': {
          long length = trailingLength(cmd);
          if (length < 0) {
            fail(kErrUnknownCommand);
            return 0;
          }
          // The header (width, height, "0", size) is kept in front of the
          // rows, as a graphic command file holds it: it gives the width.
          std::string_view p = afterLetters(cmd, 2);
          std::string header(cut(p, layout::graphic_download::kHeader));
          // A header whose width does not read as positive is not kept, and the rows are stored
          // alone.
          header = graphicHeaderWidth(header) > 0 ? header + "\r\n" : std::string();
          std::string name = storedName(cut(p, layout::graphic_download::kName));
          return startDownload(name, kFileGraphic, kErrFileCreate, length, header);
        }
        default: fail(kErrUnknownCommand); return 0;
      }
    case 'H': {
      std::string_view p = afterLetters(cmd, 1);
      long length = -1;
      const bool haveLength = number(cut(p, layout::file_download::kLength), length) && length >= 0;
      std::string_view typeField = cut(p, layout::file_download::kType);
      if (typeField.empty() || !std::isxdigit(static_cast<unsigned char>(typeField[0])) || !haveLength) {
        fail(kErrUnknownCommand);
        // A refused command's payload must not be read as commands.
        return haveLength ? startPayload(length, -1) : 0;
      }
      // The type is one hex digit; e.g. "F" gives 15.
      int type = std::stoi(std::string(typeField), nullptr, 16);
      return startDownload(storedName(cut(p, layout::file_download::kName)), type, kErrFileCreate, length);
    }
    case 'I':
    case 'U': {
      // Values and graphic updates apply to the active format; without one, a UV's payload is
      // still read and dropped.
      if (activeFormat_.empty()) {
        fail(kErrNoActiveFormat);
        if (letter == 'U' && second == 'V') return startPayload(trailingLength(cmd), -1);
        return 0;
      }
      if (letter == 'U' && second == 'V') {
        long length = trailingLength(cmd);
        if (length < 0) {
          fail(kErrUnknownCommand);
          return 0;
        }
        std::string_view p = afterLetters(cmd, 2);
        updateGraphicName_ = storedName(cut(p, layout::graphic_download::kName));
        std::string_view header = cut(p, layout::graphic_download::kHeader);
        // Drops the header's last six characters, where the length stands.
        updateGraphicHeader_ = std::string(header.substr(0, header.size() - 6));
        updateGraphicBytes_.clear();
        // The payload is collected in memory and replaces the raster once it is complete.
        payloadKind_ = Payload::GraphicUpdate;
        return startPayload(length, -1);
      }
      if (letter == 'U' && second != 'E') {
        fail(kErrUnknownCommand);
        return 0;
      }
      if (int e = formatVariableData_[activeFormat_].define(cut(cmd, letter == 'I' ? 1 : 2))) fail(e);
      loaded_.reset();
      return 0;
    }
    case 'S':
      // Selecting loads the format afresh: its counters start again.
      activeFormat_ = storedName(cut(afterLetters(cmd, 1), layout::file_name::kName));
      loaded_.reset();
      return 0;
    case 'X': {
      std::string name, value;
      splitNameValue(cut(cmd, 1), name, value);
      // Sets a variable from a command; the format's own X lines pass false instead.
      if (int e = variables_.setFromLine(name, value, true)) fail(e);
      return 0;
    }
    case 'Z': request(cmd); return 0;
    default:
      fail(kErrUnknownCommand);
      // A refused command's payload must not be read as commands.
      if (letter == 'V') return startPayload(trailingLength(cmd), -1);
      return 0;
  }
}

// Stores each format line as its letter, its parameters and an LF in the temporary file; a failed
// write only sets formatWriteFailed_, which makes "K" drop the format.
long EmulatedPrinter::inside(std::string_view cmd) {
  const char letter = upper(cmd[0]);
  auto store = [&](std::string_view bytes) {
    if (!files_.write(formatHandle_, bytes)) formatWriteFailed_ = true;
  };
  switch (letter) {
    case 'B':
    case 'E':
    case 'L':
    case 'P':
    case 'Q':
    case 'T':
    case 'W':
    case 'X':
    case 'Y': {
      std::string line(1, letter);
      line.append(cmd.substr(1));
      line.push_back('\n');
      store(line);
      return 0;
    }
    case 'V': {
      long length = trailingLength(cmd);
      if (length < 0) {
        fail(kErrNotInFormat);
        return 0;
      }
      // The stored "V" line is the head padded with blanks to its fixed width, then the length as
      // six digits, so printStored and finishGraphicUpdate can read the length from the line's
      // end; e.g. a length of 1500 is stored as "001500".
      const std::size_t headWidth = layout::embedded_graphic::kLength.offset;
      std::string head(cut(afterLetters(cmd, 1), 0, headWidth));
      head.resize(headWidth, ' ');
      char digits[24];
      std::snprintf(digits, sizeof digits, "%06ld", length);
      store("V" + head + digits + "\n");
      // The payload that follows is written into the format file right after this line.
      payloadKind_ = Payload::Format;
      return startPayload(length, formatHandle_);
    }
    case 'K': {
      // Ends the definition: formatHandle_ goes back to -1, so the commands that follow are
      // executed again.
      const bool whole = files_.close(formatHandle_) && !formatWriteFailed_;
      formatHandle_ = -1;
      if (!whole || !putInPlace(kFormatTemp, formatName_, kFileFormat)) {
        // The new definition is dropped; a format it was to replace stays.
        files_.remove(kFormatTemp, kFileFormat);
        fail(kErrFormatWrite);
      } else {
        // A new definition forgets the variable data defined for the old one.
        formatVariableData_.erase(formatName_);
      }
      // Selects the format again if it was active, whether or not the new definition was kept.
      if (formatWasActive_ && files_.exists(formatName_, kFileFormat)) activeFormat_ = formatName_;
      formatWasActive_ = false;
      return 0;
    }
    case 'O': return 0;
    default: fail(kErrNotInFormat); return 0;
  }
}

// Answers requests by the letter after the Z; each answer is one reply line.
void EmulatedPrinter::request(std::string_view cmd) {
  const char what = cmd.size() > 1 ? upper(cmd[1]) : ' ';
  char buf[96];
  auto listFiles = [&](int type) {
    for (const auto &[name, size] : files_.list(type)) {
      if (isTemporary(name)) continue;
      // Each file answers "S", its size, a comma and its name.
      std::snprintf(buf, sizeof buf, "S%d,%s", static_cast<int>(size), name.c_str());
      reply(buf);
    }
  };
  switch (what) {
    case 'A': listFiles(kFileFont); break;
    case 'F': listFiles(kFileFormat); break;
    case 'V': listFiles(kFileGraphic); break;
    case 'H': {
      std::string_view t = cut(cmd, 2, 1);
      if (t.empty() || !std::isxdigit(static_cast<unsigned char>(t[0]))) {
        fail(kErrUnknownRequest);
        break;
      }
      listFiles(std::stoi(std::string(t), nullptr, 16));
      break;
    }
    case '9':
      // Each type from 0 to 15 that holds files answers "M", the type and the total of its sizes;
      // e.g. two files of 100 and 200 bytes give 300.
      for (int type = 0; type < 16; ++type) {
        auto files = files_.list(type);
        if (files.empty()) continue;
        long total = 0;
        for (const auto &f : files) total += f.second;
        std::snprintf(buf, sizeof buf, "M%ld,%ld", static_cast<long>(type), total);
        reply(buf);
      }
      break;
    case 'E':
      for (const Element &e : globalElements_.elements()) {
        std::string line = e.line();
        std::size_t blank = line.find(' ');
        // Each global element answers "GE", its name, a blank and the rest of its stored line.
        reply("GE" + line.substr(0, blank) + " " +
              (blank == std::string::npos ? "" : line.substr(blank + 1)));
      }
      break;
    case 'I':
      // System variables come first, then machine parameters; any that cannot be read are left
      // out.
      for (auto records : {systemVariableRecords(), machineParameterRecords()})
        for (const VariableRecord &record : records) {
          std::string value;
          if (variables_.read(record.name, value) == 0)
            reply(std::string("X") + record.name + " " + replyValue(value));
        }
      break;
    case 'M':
      std::snprintf(buf, sizeof buf, "M%ld,%ld", files_.bytesUsed(), files_.bytesFree());
      reply(buf);
      break;
    case 'N':
      // Answers "S1" and the name, cut to 40 characters, when a format is active, otherwise "S0,".
      std::snprintf(buf, sizeof buf, "S%d,%.40s", activeFormat_.empty() ? 0 : 1, activeFormat_.c_str());
      reply(buf);
      break;
    case 'Q':
      std::snprintf(buf, sizeof buf, "XQUANTITY %06ld", quantity_);
      reply(buf);
      break;
    case 'S':
      // Words a client's status classification knows: on line, or a break while paused.
      std::snprintf(buf, sizeof buf, "S%d,%s", paused_ ? 1 : 0, paused_ ? "Break" : "Line ON");
      reply(buf);
      break;
    case 'T':
      std::snprintf(buf, sizeof buf, "XTOTAL %ld", totalPrints_);
      reply(buf);
      break;
    case 'X': {
      std::string name = upperText(trimmed(cut(cmd, 2)));
      std::string value;
      reply("X" + name + " " + (variables_.read(name, value) == 0 ? replyValue(value) : std::string("???")));
      break;
    }
    case 'Z':
      // Errors are answered oldest first, and an empty list answers Z00.
      if (errors_.empty()) reply("Z00");
      for (int e : errors_) {
        std::snprintf(buf, sizeof buf, "Z%02d", e);
        reply(buf);
      }
      break;
    case '7':
    case '8':
    case 'P':
    case 'Y':
    case ' ':
      // These status requests answer the last error, and a bare Z also names the printer.
      std::snprintf(buf, sizeof buf, "S%d,%s", lastError_, what == ' ' ? "ZIVA EMULATED PRINTER" : "READY");
      reply(buf);
      break;
    default: fail(kErrUnknownRequest); break;
  }
}

// Replaces the raster of the active format's first "V" record of that name with the received bytes
// and rewrites its length, then stores the rebuilt format through the temporary file; without the
// format or such a record, nothing changes.
void EmulatedPrinter::finishGraphicUpdate() {
  auto format = files_.read(activeFormat_, kFileFormat);
  if (!format) return;
  // Rebuild the format with the named "V" record's raster replaced.
  std::string source(*format), rebuilt;
  std::size_t pos = 0;
  bool replaced = false;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string_view line(source.data() + pos, end - pos);
    std::size_t next = std::min(end + 1, source.size());
    if (!line.empty() && line[0] == 'V') {
      long length = trailingLength(line);
      std::size_t payloadEnd =
          std::min(source.size(), next + static_cast<std::size_t>(std::max(length + 1, 0L)));
      std::string name = storedName(cut(afterLetters(line, 1), layout::embedded_graphic::kName));
      if (!replaced && name == updateGraphicName_) {
        char digits[24];
        // The stored length is the byte count minus one, so reading it back as length + 1 gives
        // the full raster.
        std::snprintf(digits, sizeof digits, "%06ld", static_cast<long>(updateGraphicBytes_.size()) - 1);
        rebuilt += std::string(line.substr(0, 1 + layout::embedded_graphic::kLength.offset)) + digits + "\n" +
                   updateGraphicBytes_;
        replaced = true;
      } else {
        rebuilt.append(source, pos, payloadEnd - pos);
      }
      pos = payloadEnd;
      continue;
    }
    rebuilt.append(source, pos, next - pos);
    pos = next;
  }
  if (!replaced) return;
  // The new raster passes through the store's temporary file first.
  files_.remove("_GUTMP", kFileGraphic);
  int tmp = files_.create("_GUTMP", kFileGraphic);
  bool ok = tmp >= 0 && files_.write(tmp, updateGraphicBytes_);
  if (tmp >= 0) files_.close(tmp);
  files_.remove("_GUTMP", kFileGraphic);
  // If the raster cannot be written, the format stays as it was and no error is recorded.
  if (!ok) return;
  files_.remove(kFormatTemp, kFileFormat);
  int h = files_.create(kFormatTemp, kFileFormat);
  bool whole = h >= 0 && files_.write(h, rebuilt);
  if (h >= 0) whole = files_.close(h) && whole;
  // Only a file that was written and closed whole is renamed into place; otherwise the temporary
  // goes and kErrFormatWrite is recorded.
  if (!whole || !putInPlace(kFormatTemp, activeFormat_, kFileFormat)) {
    files_.remove(kFormatTemp, kFileFormat);
    fail(kErrFormatWrite);
  }
}

// ---- printing ---------------------------------------------------------------

int EmulatedPrinter::printFormat(const std::string &name) {
  // Prints one label of the named format with a fresh copy of its variable data, defining its
  // elements anew, whatever the active format or the quantity.
  auto stored = files_.read(name, kFileFormat);
  if (!stored) {
    fail(kErrFormatMissing);
    return kErrFormatMissing;
  }
  const std::string format(*stored);  // printing must not see the store change under it
  ElementList elements = formatElements(name);
  printStored(format, elements, true);
  return 0;
}

// Prints the active format quantity_ times, at least once, calling done after each label; done
// returning false stops early. error gets the first label error that is not 0, and the number of
// labels printed is returned.
long EmulatedPrinter::printLabels(const LabelDone &done, int &error) {
  error = 0;
  auto stored = activeFormat_.empty() ? std::nullopt : files_.read(activeFormat_, kFileFormat);
  if (!stored) {
    fail(kErrFormatMissing);
    error = kErrFormatMissing;
    return 0;
  }
  const std::string format(*stored);
  // The loaded copy and its elements are kept across calls while the name and the bytes stay the
  // same, so counters run on; a changed format starts them again.
  const bool fresh = !loaded_ || loaded_->name != activeFormat_ || loaded_->bytes != format;
  if (fresh) loaded_ = Loaded{activeFormat_, format, formatElements(activeFormat_)};
  long label = 0;
  for (;;) {
    ++label;
    // Each label's error is measured on its own; afterwards the earlier command error comes back
    // unless this label set one.
    const int before = commandError_;
    commandError_ = 0;
    // The elements are the format's as loaded: defining them again would restart the counts.
    printStored(format, loaded_->elements, fresh && label == 1);
    const int labelError = commandError_;
    if (!error) error = labelError;
    if (!commandError_) commandError_ = before;
    // Read after the label: the format's own "Q" line counts.
    const bool more = label < std::max(quantity_, 1L);
    if (done && !done(label, labelError)) break;
    if (!more) break;
  }
  return label;
}

// Returns a copy, so printing advances counters in it and never in formatVariableData_.
ElementList EmulatedPrinter::formatElements(const std::string &name) const {
  auto data = formatVariableData_.find(name);
  return data != formatVariableData_.end() ? data->second : ElementList();
}

// Splits the format into records first, so that every graphic a "W" line names is known before any
// "V" line prints, then loads the format defaults and prints the records in order. defineElements
// false skips the "E" lines, which keeps the elements' running counts.
void EmulatedPrinter::printStored(const std::string &format, ElementList &elements, bool defineElements) {
  struct Record {
    std::string_view line, payload;
    int number = 0;
  };
  std::vector<Record> records;
  std::vector<std::string> placed;  // graphics named by "W" lines
  for (std::size_t pos = 0; pos < format.size();) {
    std::size_t end = format.find('\n', pos);
    if (end == std::string::npos) end = format.size();
    // Records are numbered from 1, and a "V" record counts as one together with its payload.
    Record r{std::string_view(format).substr(pos, end - pos), {}, static_cast<int>(records.size()) + 1};
    pos = std::min(end + 1, format.size());
    if (!r.line.empty() && r.line[0] == 'V') {
      long length = trailingLength(r.line);
      // A "V" line's payload is length + 1 bytes, cut off at the format's end.
      std::size_t n = std::min(format.size() - pos, static_cast<std::size_t>(std::max(length + 1, 0L)));
      r.payload = std::string_view(format).substr(pos, n);
      pos += n;
    }
    if (!r.line.empty() && r.line[0] == 'W')
      placed.push_back(storedName(cut(afterLetters(r.line, 1), layout::graphic_placement::kName)));
    records.push_back(r);
  }
  variables_.loadFormatDefaults();
  int barcodes = 0;
  // Embedded graphics are known only within this print.
  embedded_.clear();
  for (const Record &r : records) {
    if (!defineElements && !r.line.empty() && r.line[0] == 'E') continue;
    printLine(r.line, r.payload, r.number, barcodes, placed, elements);
  }
  embedded_.clear();
  // A font of unknown version is read again by the next print.
  std::erase_if(fontsChecked_, [](const auto &checked) { return checked.second == 0; });
  ++totalPrints_;
}

// A painter error is recorded, and the listener hears of every field painted, with its error.
void EmulatedPrinter::emit(FieldEvent &field) {
  int e = painter_.paint(field);
  if (e) fail(e);
  if (fieldListener_) fieldListener_(field, e);
}

// Turns one stored record into its effect by its first letter; unknown letters are ignored.
void EmulatedPrinter::printLine(std::string_view line, std::string_view payload, int lineNumber,
                                int &barcodes, const std::vector<std::string> &placedGraphics,
                                ElementList &elements) {
  if (line.empty()) return;
  std::string_view p = line.substr(1);
  switch (line[0]) {
    case 'B': {
      // The count runs over one print; the first barcode past kMaxBarcodes and each one after it
      // are refused.
      if (++barcodes > kMaxBarcodes) {
        fail(kErrTooManyBarcodes);
        return;
      }
      FieldEvent field;
      field.kind = FieldKind::kBarcode;
      field.line = lineNumber;
      field.record = p;
      // Data Matrix has a layout of its own.
      namespace linear = layout::linear_barcode;
      namespace matrix = layout::datamatrix_barcode;
      // The type field decides which record layout the other fields are read with.
      const bool isMatrix = cut(p, matrix::kType) == matrix::kTypeCode;
      field.data = std::string(cut(p, isMatrix ? matrix::kData : linear::kData));
      // Unreadable coordinates and rotation leave 0.
      number(cut(p, isMatrix ? matrix::kX : linear::kX), field.x);
      number(cut(p, isMatrix ? matrix::kY : linear::kY), field.y);
      number(cut(p, isMatrix ? matrix::kRotation : linear::kRotation), field.rotation);
      // The format's rotation setting turns every barcode of the print.
      field.printerRotation = variables_.formatInteger("ROTATE");
      // Without the readable face in the store, the view is empty.
      field.readableFace = fontBytes(kReadableFace).value_or(std::string_view());
      emit(field);
      return;
    }
    case 'E':
      if (int e = elements.define(p)) fail(e);
      return;
    case 'L': {
      namespace box = layout::line_box;
      FieldEvent field;
      // Any unreadable number refuses the whole line.
      if (!number(cut(p, box::kX), field.x) || !number(cut(p, box::kY), field.y) ||
          !number(cut(p, box::kWidth), field.width) || !number(cut(p, box::kHeight), field.height) ||
          !number(cut(p, box::kThickness), field.thickness) || !number(cut(p, box::kFill), field.fill)) {
        fail(kErrTextRotation);
        return;
      }
      field.kind = FieldKind::kLineBox;
      field.line = lineNumber;
      emit(field);
      return;
    }
    case 'P':
    case 'X': {
      std::string name, value;
      splitNameValue(p, name, value);
      // P sets a format parameter and X a variable.
      int e = line[0] == 'P' ? variables_.setFormatParameter(name, value)
                             : variables_.setFromLine(name, value, false);
      if (e) fail(e);
      return;
    }
    case 'Q': {
      long q = 0;
      // A format's Q line changes the quantity for this print and for later ones; printLabels
      // reads it after each label.
      if (number(cut(p, layout::quantity::kQuantity), q) && q >= 0) quantity_ = q;
      return;
    }
    case 'T': printText(p, lineNumber, 0, false, elements); return;
    case 'Y': {
      int alignment = 0, reverse = 0;
      namespace second = layout::second_text_field;
      if (!number(cut(p, second::kAlignment), alignment) || !number(cut(p, second::kReverse), reverse)) {
        fail(kErrTextSwitch);
        return;
      }
      // Y prints the text part of its record with its own alignment, and a reverse value of 1
      // turns reverse on.
      printText(cut(p, second::kTextField), lineNumber, alignment, reverse == 1, elements);
      return;
    }
    case 'V': {
      std::string name = storedName(cut(p, layout::embedded_graphic::kName));
      // The stored line keeps the command's header: width, height, "0", size.
      Embedded graphic{payload, graphicHeaderWidth(cut(p, layout::embedded_graphic::kSize.offset))};
      embedded_[name] = graphic;
      // A graphic that no "W" line places is drawn at the origin, unrotated and unscaled.
      if (std::find(placedGraphics.begin(), placedGraphics.end(), name) == placedGraphics.end())
        placeGraphic(name, graphic.raster, graphic.width, lineNumber, 0, 0, 0, 1);
      return;
    }
    case 'W': {
      namespace placement = layout::graphic_placement;
      std::string name = storedName(cut(p, placement::kName));
      int x = 0, y = 0, rotation = 0, scale = 1;
      if (!number(cut(p, placement::kX), x) || !number(cut(p, placement::kY), y) ||
          !number(cut(p, placement::kRotation), rotation) || !number(cut(p, placement::kScale), scale)) {
        fail(kErrTextRotation);
        return;
      }
      if (rotation > 3) {
        fail(kErrTextRotation);
        return;
      }
      // An embedded graphic of this print wins over a stored file of the same name.
      auto it = embedded_.find(name);
      if (it != embedded_.end()) {
        placeGraphic(name, it->second.raster, it->second.width, lineNumber, x, y, rotation, scale);
        return;
      }
      auto stored = files_.read(name, kFileGraphic);
      if (!stored) {
        fail(kErrFormatMissing);
        return;
      }
      // A stored graphic carries its header in front, when it came with one.
      placeGraphic(name, *stored, 0, lineNumber, x, y, rotation, scale);
      return;
    }
    default: return;
  }
}

// Returns a view into fonts_ that stays valid until that font is read again. With caches_ off the
// version is always 0, so the font is read once per print, because printStored erases the checks
// of version 0.
std::optional<std::string_view> EmulatedPrinter::fontBytes(const std::string &name) {
  auto it = fonts_.find(name);
  // Read once a print, and not again while its version stays.
  const uint64_t version = caches_ ? files_.version(name, kFileFont) : 0;
  auto checked = fontsChecked_.find(name);
  if (checked == fontsChecked_.end() || checked->second != version) {
    fontsChecked_[name] = version;
    auto bytes = files_.read(name, kFileFont);
    // A font gone from the store is forgotten by the painter too.
    if (!bytes) {
      if (it != fonts_.end()) {
        painter_.forgetFont(name);
        fonts_.erase(it);
      }
      return std::nullopt;
    }
    // The painter forgets a face only when its bytes changed.
    if (it == fonts_.end() || it->second != *bytes) {
      painter_.forgetFont(name);
      it = fonts_.insert_or_assign(name, std::move(*bytes)).first;
    }
  }
  if (it == fonts_.end()) return std::nullopt;
  // A download's payload begins with the ESC that ends its command.
  std::string_view face = it->second;
  if (!face.empty() && face[0] == kEsc) face.remove_prefix(1);
  return face;
}

// Reuses a parsed graphic with an equal raster and width; otherwise parses and keeps it, replacing
// kept ones in round-robin order once kKeptGraphics are held. A raster that does not parse is kept
// too and gives null.
const Dots *EmulatedPrinter::keptGraphic(std::string_view raster, int width) {
  for (const KeptGraphic &g : graphics_)
    if (g.width == width && g.raster == raster) return g.dots ? &*g.dots : nullptr;
  KeptGraphic g{std::string(raster), width, parseGraphic(raster, width)};
  KeptGraphic *slot;
  if (graphics_.size() < kKeptGraphics) {
    slot = &graphics_.emplace_back(std::move(g));
  } else {
    slot = &graphics_[nextGraphic_];
    *slot = std::move(g);
    nextGraphic_ = (nextGraphic_ + 1) % kKeptGraphics;
  }
  return slot->dots ? &*slot->dots : nullptr;
}

void EmulatedPrinter::placeGraphic(const std::string &name, std::string_view raster, int width, int line,
                                   int x, int y, int rotation, int scale) {
  // Large rasters, or every raster when caching is off, are parsed into own for this field only;
  // own lives until emit returns.
  std::optional<Dots> own;
  const Dots *dots = nullptr;
  if (caches_ && raster.size() <= kKeptGraphicBytes) {
    dots = keptGraphic(raster, width);
  } else if ((own = parseGraphic(raster, width))) {
    dots = &*own;
  }
  // A graphic that does not parse draws nothing and records no error.
  if (!dots) return;
  FieldEvent field;
  field.kind = FieldKind::kGraphic;
  field.line = line;
  field.data = name;
  field.x = x;
  field.y = y;
  field.rotation = rotation;
  // The scale is held within 1..9; e.g. 0 draws at 1 and 12 at 9.
  field.scale = std::clamp(scale, 1, 9);
  field.dots = dots;
  emit(field);
}

// Replaces each "{NAME}" with the element's printed text, looking in the format's elements first
// and then the global ones, and printing advances its counters; e.g. "No {N}" with N printing 7
// gives "No 7". Text after a "{" with no "}" is copied as it is. An unknown name or an element
// error fails the whole field.
bool EmulatedPrinter::expandElements(std::string_view text, ElementList &elements, std::string &out) {
  out.clear();
  while (!text.empty()) {
    std::size_t open = text.find('{');
    // A "}" that comes before any "{" is plain text.
    std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text);
      break;
    }
    out.append(text.substr(0, open));
    std::string name(text.substr(open + 1, close - open - 1));
    text.remove_prefix(close + 1);
    Element *element = elements.find(name);
    if (!element) element = globalElements_.find(name);
    if (!element) {
      fail(kErrElementMissing);
      return false;
    }
    ElementText value = printElement(*element, ElementContext{clock_, variables_});
    if (value.error) {
      fail(value.error);
      return false;
    }
    out += value.text;
  }
  return true;
}

void EmulatedPrinter::printText(std::string_view p, int line, int alignment, bool reverse,
                                ElementList &elements) {
  namespace t = layout::text_field;
  // The checks run in order and the first failure sets its own error: the position, size and
  // rotation first, then the switch, then the font flag.
  std::string font = storedName(cut(p, t::kFont));
  int x = 0, y = 0, size = 0, rotation = 0, flip = 0, flag = 0;
  if (!number(cut(p, t::kX), x) || !number(cut(p, t::kY), y) || !number(cut(p, t::kSize), size) ||
      !number(cut(p, t::kRotation), rotation) || rotation > 3 || rotation < 0) {
    fail(kErrTextRotation);
    return;
  }
  if (!number(cut(p, t::kSwitch), flip) || (flip != 0 && flip != 1)) {
    fail(kErrTextSwitch);
    return;
  }
  if (!number(cut(p, t::kFlag), flag) || (flag != 0 && flag != 1)) {
    fail(kErrTextFontFlag);
    return;
  }
  int scale = 100;
  std::string_view text = cut(p, t::kText);
  // An SOH in front of the text carries a width scale in percent; an unreadable or zero scale
  // means 100.
  if (!text.empty() && text[0] == kSoh) {
    if (!number(cut(text, t::kScale), scale) || scale < 1) scale = 100;
    text = cut(text, t::kScaledText);
  }
  FieldEvent field;
  // Elements are expanded before the font is looked up, so their counters advance even when the
  // font is missing.
  if (!expandElements(text, elements, field.data)) return;
  auto face = fontBytes(font);
  if (!face) {
    fail(kFontNotFound);
    return;
  }
  field.kind = FieldKind::kText;
  field.line = line;
  field.x = x;
  field.y = y;
  field.rotation = rotation;
  field.font = font;
  field.face = *face;
  field.heightPt = size;
  // The width is the size scaled by percent; e.g. size 10 at 150 gives 15, and it is never below
  // 1.
  field.widthPt = std::max(1, size * scale / 100);
  field.alignment = alignment;
  // The switch inverts whichever reverse the caller asked for.
  field.reverse = flip == 1 ? !reverse : reverse;
  emit(field);
}

}  // namespace ziva::preview
