// The terminal's settings: one object held by the main window, kept in the
// settings file "XDQ_Term.ini" in the program folder as key/value line
// pairs.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "link/class_comm.h"
#include "link/class_general_comm.h"

namespace vastrel {

inline constexpr const char *kSettingsFileName = "XDQ_Term.ini";
inline constexpr const char *kDefaultFileToPrint = "Print.txt";
inline constexpr const char *kDefaultModelCode = "62S";

// An entry of a list of the settings dialog: what it shows and its value.
struct ListItem {
  QString text;
  int32_t value;
};

class CGen {
 public:
  // Text properties hold the file's bytes unchanged.
  int32_t CommunicationUsed = links::kLinkSerial;
  std::string TcpIpPortNumberClient;
  std::string TcpIpAdress;
  std::string NumPort;
  std::string Speed;
  std::string DefaultDrive;
  std::string DefaultDirectory;
  std::string GLB_FileToPrint;
  std::string GLB_FileSaveSettings;
  std::string DeviceName;
  std::string StartCode1;
  bool CheckNetwork = true;
  std::string MiddleCode1;
  std::string MiddleCode2;
  std::string EndCode1;
  std::string CurrentNetwork;
  std::string Password;
  links::ClassComm cComm;
  links::ClassGeneralComm cCommGeneral;

  CGen();

  // Hands the link choice, port, speed, address and TCP port to cComm.
  void ExportToClassComm();
  void DefaultValues();
  // Reads the settings file (defaults for what it lacks) and rewrites it
  // complete; a missing file is written with the defaults. A file that is
  // no settings file (a folder, a device, larger than 1 MB, unreadable)
  // leaves the defaults in place and is reported with its path and reason,
  // and kept.
  void LoadIinitValues();
  // Writes the whole file; false (reported with text 400 or 402, the path
  // and the reason) when it cannot. The old file stays whole until the new
  // one is complete; a symbolic link keeps pointing at it. A file kept at
  // load is replaced only when the user agrees.
  bool SaveInitValues();

  static std::vector<ListItem> FillListPortNumbers();
  static std::vector<ListItem> FillListSpeed();
  static std::vector<ListItem> FillListDataBits();
  static std::vector<ListItem> FillListParity();
  static std::vector<ListItem> FillListStopBits();
  static std::vector<ListItem> FillListProtocol();

  // The settings file's text for the object's values.
  std::string SettingsText() const;
  // Takes the values of a settings file's text; other keys keep theirs.
  void ReadSettingsText(const std::string &text);

 private:
  // Why the file found at load was not read; empty when it was, or was
  // missing. A regular file kept so is replaced only when the user agrees.
  std::string keptFileReason_;
  bool askBeforeSave_ = false;
};

}  // namespace vastrel
