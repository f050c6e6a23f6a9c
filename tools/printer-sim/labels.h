// The folder where printer-sim keeps the labels its printers print: one PNG
// per label (NNNNNN-<format>.png) and one JSON line per label in
// labels.jsonl. The painter comes from printer-sim-labels.so, loaded when the
// folder is opened.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "label_renderer.h"
#include "preview/interpreter/field_events.h"

namespace printersim {

// One printed field of a label, as labels.jsonl lists it.
struct LabelField {
  ziva::preview::FieldKind kind = ziva::preview::FieldKind::kText;
  ziva::preview::FieldRect rect;
  std::string data;  // the printer's bytes: text after its elements, barcode data
  int error = 0;
};

struct PrintedLabel {
  std::string time;  // the printer's clock, YYYY-MM-DDTHH:MM:SS
  std::string peer;
  int network = 0;  // 0: the one printer answering every address
  std::string format;
  long label = 0;  // its place in the print run, from 1
  std::vector<LabelField> fields;
  int error = 0;            // the printer's error while printing it (the last)
  std::vector<int> errors;  // the printer's error list after it
};

class LabelFolder {
 public:
  // labels.jsonl is started afresh beside its predecessor (labels.jsonl.1)
  // once it grows past this.
  static constexpr std::uintmax_t kJournalLimit = 64u << 20;

  LabelFolder(std::string folder, long keep);
  ~LabelFolder();
  LabelFolder(const LabelFolder &) = delete;
  LabelFolder &operator=(const LabelFolder &) = delete;

  // Makes the folder, loads the painter module and takes up the numbering
  // where pictures already there left it. False with the reason.
  bool open(std::string &error);
  const std::string &folder() const { return folder_; }

  // A painter and canvas for one printer.
  std::unique_ptr<LabelRenderer> newRenderer();

  // Writes the label's picture from the renderer's canvas and its JSON line.
  // Returns empty, or why the label could not be rendered or kept.
  std::string keep(LabelRenderer &renderer, const PrintedLabel &label);

 private:
  std::string journalLine(LabelRenderer &renderer, const PrintedLabel &label, long sequence,
                          const std::string &picture, const std::string &problem);
  void appendJournal(const std::string &line, std::string &error);

  std::string folder_;
  long keep_;
  void *module_ = nullptr;
  CreateLabelRenderer create_ = nullptr;
  long sequence_ = 0;                 // the last number given
  std::deque<std::string> pictures_;  // oldest first
};

// "A-Z0-9_" of a format name, other characters as "_": a safe file name part.
std::string fileNamePart(const std::string &format);

}  // namespace printersim
