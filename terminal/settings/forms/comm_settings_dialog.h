// The communication settings dialog: link, printer model and framing codes,
// files and language. It edits a CGen; OK saves it, Cancel leaves it.
#pragma once

#include <QDialog>

#include <functional>

#include "settings/comm_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace vastrel {

class Form1;

class CommSettings : public QDialog {
  Q_OBJECT

 public:
  // `captionsChanged` runs after a language change, so the caller's
  // windows take the new texts.
  CommSettings(CGen &settings, std::function<void()> captionsChanged = {}, QWidget *parent = nullptr);
  ~CommSettings() override;

  void ApplyCaptions();
  void FillLists();
  void InitializeValues();
  // The controls as fields, and back.
  CommSettingsFields fields() const;
  void setFields(const CommSettingsFields &fields);

  void OptionCommunication_Click(int index);
  void ListAllPrinters_Click();
  void CheckNetwork_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void CmdSetCS_Click();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  QWidget *buildLinkPage();
  QWidget *buildFramingPage();
  QWidget *buildFilesPage();
  QWidget *buildLanguagePage();
  void fillDevices();
  void showFolder(const QString &path);
  void saveSerialDevice();
  // Brings the field's page to the front with the field ready to retype.
  void refuseField(QLineEdit *field, const std::string &line1, const std::string &line2);
  // A text field holding a character Windows-1252 lacks, or null.
  bool refuseUnwritableText();
  void changeLanguage();

  CGen &settings_;
  std::function<void()> captionsChanged_;
  QButtonGroup *optionCommunication_;
  QGroupBox *frameSerial_;
  QGroupBox *frameTcpIp_;
  QComboBox *portlNumber_;
  QComboBox *serialDevice_;
  QComboBox *listSpeed_;
  QComboBox *listDataBits_;
  QComboBox *listParity_;
  QComboBox *listStopBit_;
  QComboBox *listDataControl_;
  QLineEdit *textTcpIpAdress_;
  QLineEdit *textTcpIpPortNumber_;
  QListWidget *listAllPrinters_;
  QLineEdit *startCode1_;
  QLineEdit *middleCode1_;
  QLineEdit *middleCode2_;
  QLineEdit *endCode1_;
  QCheckBox *checkNetwork_;
  QLineEdit *textTimeoutInSeconds_;
  QComboBox *drive1_;
  QTreeView *dir1_;
  QFileSystemModel *folders_;
  QLineEdit *fullPath_;
  QLineEdit *fileToPrint_;
  QListWidget *listLanguages_;
  bool centred_ = false;
};

// The dialog over the main window, modally; the main window then reads its
// settings again.
void ShowCommSettings(Form1 &main);
// Opens the dialog whenever the main window asks for its settings.
void ConnectCommSettings(Form1 &main);

}  // namespace vastrel
