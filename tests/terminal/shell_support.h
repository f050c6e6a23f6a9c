// Helpers of the shell and settings tests: a scratch program folder and
// dialogs that record what they were asked to show.
#pragma once

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "shell/program_folder.h"

namespace vastrel::testing {

struct Shown {
  std::string kind;  // "message", "yesno", "yesnocancel", "box"
  std::string line1;
  std::string line2;
};

class RecordingDialogs final : public Dialogs {
 public:
  RecordingDialogs() { InstallDialogs(this); }
  ~RecordingDialogs() override { InstallDialogs(nullptr); }
  void ShowMessage(const std::string &a, const std::string &b) override {
    shown.push_back({"message", a, b});
  }
  bool AskYesNo(const std::string &a, const std::string &b) override {
    shown.push_back({"yesno", a, b});
    return answerYes;
  }
  int AskYesNoCancel(const std::string &a, const std::string &b) override {
    shown.push_back({"yesnocancel", a, b});
    return 0;
  }
  void MessageBox(const std::string &text, const std::string &title) override {
    shown.push_back({"box", text, title});
  }
  std::vector<Shown> shown;
  bool answerYes = false;
};

// A fresh program folder for one test; the previous one comes back after.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(ProgramFolder()) { setProgramFolder(path()); }
  ~ScratchFolder() { setProgramFolder(previous_); }
  std::string path() const { return dir_.path().toStdString(); }
  std::string file(const std::string &name) const { return path() + "/" + name; }

 private:
  QTemporaryDir dir_;
  std::string previous_;
};

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vastrel::testing
