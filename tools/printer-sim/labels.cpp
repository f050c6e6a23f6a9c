/*
 * Keeps printed labels in a folder on disk. open creates the folder, loads the painter module with
 * dlopen and looks up its factory, then collects the pictures already there in number order so
 * that numbering continues and the keep bound counts them. keep gives each label the next sequence
 * number, has the renderer write NNNNNN-format.png, deletes the oldest pictures beyond the bound,
 * and appends one JSON line to labels.jsonl, rotating that file once it grows too large.
 * newRenderer returns renderers only after open has found the factory, and keep expects one of
 * those renderers.
 */
#include "labels.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/module_path.h"

namespace printersim {

namespace fs = std::filesystem;

namespace {

// Sequence numbers have six digits and run from 1 to 999999.
constexpr int kSequenceDigits = 6;
constexpr long kSequenceWrap = 1000000;

// The number of a picture this folder holds, or -1.
long pictureNumber(const std::string &name) {
  // A name counts as a picture only if it has six digits, a '-', something or nothing after that,
  // and ends in ".png". For example, "000042-L.png" gives 42, while "42-L.png" and "00004x-L.png"
  // give -1.
  if (name.size() < kSequenceDigits + 5 || name[kSequenceDigits] != '-' || !name.ends_with(".png")) return -1;
  long n = 0;
  for (int i = 0; i < kSequenceDigits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

std::string jsonString(const std::string &utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

}  // namespace

std::string fileNamePart(const std::string &format) {
  std::string out;
  // Each byte that is not an ASCII letter or digit becomes '_', so "A/B.1" gives "A_B_1" and an
  // empty name gives "_".
  for (char c : format) out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out.empty() ? std::string("_") : out;
}

LabelFolder::LabelFolder(std::string folder, long keep) : folder_(std::move(folder)), keep_(keep) {}

LabelFolder::~LabelFolder() {
  if (module_) dlclose(module_);
}

bool LabelFolder::open(std::string &error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // create_directories reports no error for an existing folder, so is_directory checks separately
  // that the path really is a folder.
  if (ec || !fs::is_directory(folder_, ec)) {
    error = "cannot make the label folder " + folder_ + ": " + (ec ? ec.message() : "not a folder");
    return false;
  }
  const std::string modulePath =
      platform::folderOf(platform::moduleFileName(reinterpret_cast<const void *>(&fileNamePart))) +
      kLabelModuleFile;
  // RTLD_NOW resolves every symbol while loading, so a missing library fails here instead of
  // during a print. RTLD_LOCAL keeps the module's symbols out of the global namespace.
  module_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    const char *why = dlerror();
    error = "cannot load the label painter " + modulePath + ": " + (why ? why : "unknown reason");
    return false;
  }
  create_ = reinterpret_cast<CreateLabelRenderer>(dlsym(module_, kCreateLabelRenderer));
  if (!create_) {
    error = "the label painter " + modulePath + " has no " + kCreateLabelRenderer;
    return false;
  }
  // Pictures of an earlier run stay and count towards the bound; numbering goes on after them.
  std::map<long, std::string> found;
  // With an error code, a folder that cannot be listed simply yields no entries.
  for (const auto &entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    const long n = pictureNumber(name);
    // The map orders the pictures by number, so pictures_ starts oldest first. If two files share
    // a number, only the one listed last is tracked.
    if (n >= 0 && entry.is_regular_file(ec)) found[n] = entry.path().string();
  }
  for (const auto &[n, path] : found) pictures_.push_back(path);
  // Numbering continues from the highest number found. For example, if 000017 is the highest, the
  // next label gets 000018.
  if (!found.empty()) sequence_ = found.rbegin()->first;
  return true;
}

std::unique_ptr<LabelRenderer> LabelFolder::newRenderer() {
  // Null if open did not find the factory or if the factory's allocation failed.
  return std::unique_ptr<LabelRenderer>(create_ ? create_() : nullptr);
}

std::string LabelFolder::keep(LabelRenderer &renderer, const PrintedLabel &label) {
  // Goes 0 → 1, 5 → 6, and 999999 → 999999 % 999999 + 1 = 1, so 0 is never given.
  sequence_ = sequence_ % (kSequenceWrap - 1) + 1;
  char number[16];
  std::snprintf(number, sizeof number, "%06ld", sequence_);
  const std::string name = std::string(number) + "-" + fileNamePart(label.format) + ".png";
  const std::string path = (fs::path(folder_) / name).string();
  std::string problem = renderer.writePng(path);
  if (problem.empty()) {
    pictures_.push_back(path);
    // Only a picture that was written enters the list. Pictures beyond keep_ are deleted oldest
    // first, and each one leaves the list even if its removal fails.
    while (static_cast<long>(pictures_.size()) > keep_) {
      std::error_code ec;
      fs::remove(pictures_.front(), ec);
      pictures_.pop_front();
    }
  }
  // The printer's error comes first in the problem text, followed by any rendering problem.
  if (label.error)
    problem =
        "error " + std::to_string(label.error) + " while printing" + (problem.empty() ? "" : "; " + problem);
  std::string journalError;
  appendJournal(
      journalLine(renderer, label, sequence_, problem.empty() || fs::exists(path) ? name : "", problem),
      journalError);
  // A journal failure is added to the problem, so the caller learns of it even when the picture
  // was written.
  if (!journalError.empty()) problem += (problem.empty() ? "" : "; ") + journalError;
  return problem;
}

std::string LabelFolder::journalLine(LabelRenderer &renderer, const PrintedLabel &label, long sequence,
                                     const std::string &picture, const std::string &problem) {
  // A network of 0 (the single printer answering every address) is written as null.
  std::string out = "{\"time\":" + jsonString(label.time) + ",\"peer\":" + jsonString(label.peer) +
                    ",\"network\":" + (label.network ? std::to_string(label.network) : "null") +
                    ",\"format\":" + jsonString(renderer.utf8(label.format)) +
                    ",\"sequence\":" + std::to_string(sequence) +
                    ",\"label\":" + std::to_string(label.label) +
                    ",\"picture\":" + (picture.empty() ? "null" : jsonString(picture)) + ",\"fields\":[";
  for (std::size_t i = 0; i < label.fields.size(); ++i) {
    const LabelField &f = label.fields[i];
    out += (i ? ",{" : "{");
    out += "\"kind\":" + jsonString(ziva::preview::fieldKindName(f.kind)) +
           ",\"x\":" + std::to_string(f.rect.x) + ",\"y\":" + std::to_string(f.rect.y) +
           ",\"width\":" + std::to_string(f.rect.width) + ",\"height\":" + std::to_string(f.rect.height) +
           ",\"data\":" + jsonString(renderer.utf8(f.data)) + ",\"error\":" + std::to_string(f.error) + "}";
  }
  out += "],\"error\":" + std::to_string(label.error) + ",\"errors\":[";
  for (std::size_t i = 0; i < label.errors.size(); ++i)
    out += (i ? "," : "") + std::to_string(label.errors[i]);
  out += "]";
  if (!problem.empty()) out += ",\"problem\":" + jsonString(problem);
  return out + "}\n";
}

// Past kJournalLimit the journal is renamed to labels.jsonl.1, replacing any earlier one, and a
// new file is started. Rotation errors are ignored; only a failed open or write sets error.
void LabelFolder::appendJournal(const std::string &line, std::string &error) {
  const fs::path journal = fs::path(folder_) / "labels.jsonl";
  std::error_code ec;
  if (fs::is_regular_file(journal, ec) && fs::file_size(journal, ec) > kJournalLimit)
    fs::rename(journal, fs::path(folder_) / "labels.jsonl.1", ec);
  std::ofstream out(journal, std::ios::binary | std::ios::app);
  out << line;
  out.flush();
  if (!out) error = "cannot append to " + journal.string();
}

}  // namespace printersim
