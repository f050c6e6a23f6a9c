/*
 * Builds the communication settings dialog as four tabs of Qt controls, each named so the caption
 * table and findChild lookups can reach it by objectName. The constructor builds the pages, then
 * applies captions, fills the lists and loads the values, in that order, because setFields selects
 * list entries by position. fields() reads the controls into CommSettingsFields and setFields
 * writes them back. OK first refuses text Windows-1252 cannot hold, then range-checks the fields,
 * and only then writes into the shared CGen, records the serial device, saves the init values and
 * switches language. Cancel leaves the CGen untouched.
 */
#include "settings/forms/comm_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "labelsoftware/label_software.h"
#include "link/serial_devices.h"
#include "shell/forms/apply_captions.h"
#include "shell/forms/field_keys.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/language_texts.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

// Sets the objectName and returns the same pointer, so a control is created and named in one
// expression; ApplyCaptionTable and the findChild calls find controls by these names.
template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Settings texts are kept as the Windows-1252 bytes they reach the printer
// as; a field is checked with refuseUnwritableText before it is taken.
QString bytes(const std::string &s) { return FromWindows1252(QByteArrayView(s.data(), qsizetype(s.size()))); }
// A text holding a character Windows-1252 lacks comes back empty here, which is why cmdOK_Click
// runs refuseUnwritableText before fields().
std::string latin1(const QString &s) { return ToWindows1252(s).value_or(QByteArray()).toStdString(); }
// Paths use the local 8-bit encoding rather than Windows-1252, since they name files on this
// system and are not bytes for the printer.
QString path(const std::string &s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }
std::string local(const QString &s) { return s.toLocal8Bit().toStdString(); }

// Each item's value goes in as user data; list positions then follow the items' order, and those
// positions are what CommSettingsFields stores.
void fill(QComboBox *list, const std::vector<ListItem> &items) {
  list->clear();
  for (const auto &item : items) list->addItem(item.text, item.value);
}

// The buddy lets refuseUnwritableText name a field by its label's caption.
QLabel *label(const char *name, QWidget *buddy) {
  auto *l = named(new QLabel, name);
  l->setBuddy(buddy);
  return l;
}

// fillDevices stores each device name with addItem's data argument, which is Qt::UserRole;
// saveSerialDevice reads it back under this role.
constexpr int kDeviceRole = Qt::UserRole;

}  // namespace

// The settings are held by reference and written only from cmdOK_Click.
CommSettings::CommSettings(CGen &settings, std::function<void()> captionsChanged, QWidget *parent)
    : QDialog(parent), settings_(settings), captionsChanged_(std::move(captionsChanged)) {
  setObjectName("CommSettings");
  setModal(true);
  KeepEnterInFields(*this);
  auto *layout = new QVBoxLayout(this);
  auto *tabs = named(new QTabWidget(this), "TabCommunication");
  tabs->addTab(buildLinkPage(), QString());
  tabs->addTab(buildFramingPage(), QString());
  tabs->addTab(buildFilesPage(), QString());
  tabs->addTab(buildLanguagePage(), QString());
  layout->addWidget(tabs, 1);

  // The label software's registration stands apart from OK and Cancel.
  auto *row = new QHBoxLayout;
  // Not auto-default, so this button never becomes the one Enter presses; OK is the default.
  auto *setCs = named(new QPushButton(this), "CmdSetCS");
  setCs->setAutoDefault(false);
  auto *buttons = new QDialogButtonBox(this);
  auto *ok = named(buttons->addButton(QString(), QDialogButtonBox::AcceptRole), "cmdOK");
  auto *cancel = named(buttons->addButton(QString(), QDialogButtonBox::RejectRole), "cmdCancel");
  ok->setDefault(true);
  row->addWidget(setCs);
  row->addStretch(1);
  row->addWidget(buttons);
  // The buttons act by themselves; the box only places them.
  connect(ok, &QPushButton::clicked, this, &CommSettings::cmdOK_Click);
  connect(cancel, &QPushButton::clicked, this, &CommSettings::cmdCancel_Click);
  connect(setCs, &QPushButton::clicked, this, &CommSettings::CmdSetCS_Click);
  layout->addLayout(row);

  // FillLists must come before InitializeValues, because setFields selects by position in the
  // filled lists.
  ApplyCaptions();
  FillLists();
  InitializeValues();
  // At least 640 by 420, larger if the contents need it.
  resize(sizeHint().expandedTo(QSize(640, 420)));
}

CommSettings::~CommSettings() = default;

QWidget *CommSettings::buildLinkPage() {
  auto *page = named(new QWidget, "PageLink");
  auto *v = new QVBoxLayout(page);

  auto *choice = named(new QGroupBox(page), "FrameLink");
  auto *choiceRow = new QHBoxLayout(choice);
  // Button ids 0 and 1 match CommSettingsFields::link, 0 serial and 1 TCP/IP.
  optionCommunication_ = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    auto *option = new QRadioButton(choice);
    option->setObjectName(QStringLiteral("OptionCommunication(%1)").arg(i));
    optionCommunication_->addButton(option, i);
    choiceRow->addWidget(option);
  }
  choiceRow->addStretch(1);
  // idClicked fires only on user clicks, not on setChecked, so setFields calls
  // OptionCommunication_Click itself.
  connect(optionCommunication_, &QButtonGroup::idClicked, this, &CommSettings::OptionCommunication_Click);
  v->addWidget(choice);

  auto *frames = new QHBoxLayout;
  frameSerial_ = named(new QGroupBox(page), "FrameSerial");
  auto *serial = new QFormLayout(frameSerial_);
  portlNumber_ = named(new QComboBox, "PortlNumber");
  serialDevice_ = named(new QComboBox, "SerialDevice");
  // With NoInsert, typed text is never added as an item; saveSerialDevice takes text matching no
  // item as the device name itself.
  serialDevice_->setEditable(true);
  serialDevice_->setInsertPolicy(QComboBox::NoInsert);
  serialDevice_->setMinimumContentsLength(22);
  serialDevice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  listSpeed_ = named(new QComboBox, "ListSpeed");
  listSpeed_->setEditable(true);
  listSpeed_->setInsertPolicy(QComboBox::NoInsert);
  // Typed speeds are limited to whole numbers up to 99999999.
  listSpeed_->setValidator(new QIntValidator(1, 99999999, listSpeed_));
  listDataBits_ = named(new QComboBox, "ListDataBits");
  listParity_ = named(new QComboBox, "ListParity");
  listStopBit_ = named(new QComboBox, "ListStopBit");
  listDataControl_ = named(new QComboBox, "ListDataControl");
  serial->addRow(label("LabelPort", portlNumber_), portlNumber_);
  serial->addRow(label("LabelDevice", serialDevice_), serialDevice_);
  serial->addRow(label("LabelSpeed", listSpeed_), listSpeed_);
  serial->addRow(label("LabelDataBits", listDataBits_), listDataBits_);
  serial->addRow(label("LabelParity", listParity_), listParity_);
  serial->addRow(label("LabelStopBit", listStopBit_), listStopBit_);
  serial->addRow(label("LabelDataControl", listDataControl_), listDataControl_);
  // Changing the port rebuilds the device list for that port.
  connect(portlNumber_, &QComboBox::currentIndexChanged, this, [this] { fillDevices(); });
  frames->addWidget(frameSerial_, 3);

  frameTcpIp_ = named(new QGroupBox(page), "FrameTcpIp");
  auto *tcp = new QFormLayout(frameTcpIp_);
  textTcpIpAdress_ = named(new QLineEdit, "TextTcpIpAdress");
  textTcpIpAdress_->setMinimumWidth(textTcpIpAdress_->fontMetrics().horizontalAdvance("255.255.255.255") +
                                    24);
  textTcpIpPortNumber_ = named(new QLineEdit, "TextTcpIpPortNumber");
  textTcpIpPortNumber_->setMaximumWidth(textTcpIpPortNumber_->fontMetrics().horizontalAdvance("0000000") +
                                        16);
  tcp->addRow(label("LabelTcpIpAdress", textTcpIpAdress_), textTcpIpAdress_);
  tcp->addRow(label("LabelTcpIpPortNumber", textTcpIpPortNumber_), textTcpIpPortNumber_);
  auto *tcpColumn = new QVBoxLayout;
  tcpColumn->addWidget(frameTcpIp_);

  auto *reply = named(new QGroupBox(page), "FrameReply");
  auto *replyForm = new QFormLayout(reply);
  textTimeoutInSeconds_ = named(new QLineEdit, "TextTimeoutInSeconds");
  textTimeoutInSeconds_->setMaximumWidth(textTimeoutInSeconds_->fontMetrics().horizontalAdvance("0000000") +
                                         16);
  replyForm->addRow(label("LabelTimeout", textTimeoutInSeconds_), textTimeoutInSeconds_);
  tcpColumn->addWidget(reply);
  tcpColumn->addStretch(1);
  frames->addLayout(tcpColumn, 2);
  v->addLayout(frames);
  v->addStretch(1);
  return page;
}

QWidget *CommSettings::buildFramingPage() {
  auto *page = named(new QWidget, "PageFraming");
  auto *h = new QHBoxLayout(page);

  auto *printer = named(new QGroupBox(page), "FramePrinter");
  auto *pv = new QVBoxLayout(printer);
  listAllPrinters_ = named(new QListWidget(printer), "ListAllPrinters");
  listAllPrinters_->setMinimumWidth(listAllPrinters_->fontMetrics().horizontalAdvance("ZL_QUILLMATIC9174") +
                                    40);
  pv->addWidget(listAllPrinters_);
  // A click on an already selected model emits itemClicked but no selection change, so it
  // reapplies the model's framing over any edited codes.
  connect(listAllPrinters_, &QListWidget::itemClicked, this, &CommSettings::ListAllPrinters_Click);
  // A model chosen with the keyboard frames the commands as a click does.
  connect(listAllPrinters_, &QListWidget::itemSelectionChanged, this, &CommSettings::ListAllPrinters_Click);
  h->addWidget(printer, 2);

  auto *codes = named(new QGroupBox(page), "FrameCodes");
  auto *form = new QFormLayout(codes);
  startCode1_ = named(new QLineEdit, "StartCode1");
  middleCode1_ = named(new QLineEdit, "MiddleCode1");
  middleCode2_ = named(new QLineEdit, "MiddleCode2");
  endCode1_ = named(new QLineEdit, "EndCode1");
  checkNetwork_ = named(new QCheckBox, "CheckNetwork");
  form->addRow(label("LabelStartCode1", startCode1_), startCode1_);
  form->addRow(QString(), checkNetwork_);
  form->addRow(label("LabelMiddleCode1", middleCode1_), middleCode1_);
  form->addRow(label("LabelMiddleCode2", middleCode2_), middleCode2_);
  form->addRow(label("LabelEndCode1", endCode1_), endCode1_);
  // clicked, unlike toggled, is not emitted by setChecked, so setFields and ListAllPrinters_Click
  // can set the box without rewriting MiddleCode1.
  connect(checkNetwork_, &QCheckBox::clicked, this, &CommSettings::CheckNetwork_Click);
  h->addWidget(codes, 3);
  return page;
}

QWidget *CommSettings::buildFilesPage() {
  auto *page = named(new QWidget, "PageFiles");
  auto *v = new QVBoxLayout(page);

  auto *folder = named(new QGroupBox(page), "FrameFolder");
  auto *fv = new QVBoxLayout(folder);
  // One root on this system: the drive list has nothing to offer, but
  // keeps the stored drive.
  drive1_ = named(new QComboBox(folder), "Drive1");
  // Editable, so setEditText keeps any stored text even with no items, and fields() returns it as
  // it came.
  drive1_->setEditable(true);
  drive1_->hide();
  folders_ = new QFileSystemModel(this);
  // Only directories are listed, without "." and "..".
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setRootPath(QStringLiteral("/"));
  dir1_ = named(new QTreeView(folder), "Dir1");
  dir1_->setModel(folders_);
  // Only the name column stays visible.
  for (int c = 1; c < folders_->columnCount(); ++c) dir1_->hideColumn(c);
  dir1_->setHeaderHidden(true);
  dir1_->setMinimumHeight(180);
  fullPath_ = named(new QLineEdit(folder), "FullPath");
  fullPath_->setReadOnly(true);
  fv->addWidget(drive1_);
  fv->addWidget(dir1_, 1);
  fv->addWidget(fullPath_);
  // The read-only FullPath follows the tree's current folder; fields() stores its text as the
  // directory.
  connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &index) { fullPath_->setText(folders_->filePath(index)); });
  v->addWidget(folder, 1);

  auto *file = named(new QGroupBox(page), "FrameFile");
  auto *row = new QHBoxLayout(file);
  fileToPrint_ = named(new QLineEdit(file), "FileToPrint");
  auto *browse = named(new QPushButton(file), "BrowseFileToPrint");
  row->addWidget(label("LabelFileToPrint", fileToPrint_));
  row->addWidget(fileToPrint_, 1);
  row->addWidget(browse);
  connect(browse, &QPushButton::clicked, this, [this] {
    // The file dialog opens at the current text; a cancelled dialog returns empty and the old text
    // stays.
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), fileToPrint_->text());
    if (!chosen.isEmpty()) fileToPrint_->setText(chosen);
  });
  v->addWidget(file);
  return page;
}

QWidget *CommSettings::buildLanguagePage() {
  auto *page = named(new QWidget, "PageLanguage");
  auto *v = new QVBoxLayout(page);
  auto *frame = named(new QGroupBox(page), "FrameLanguage");
  auto *fv = new QVBoxLayout(frame);
  listLanguages_ = named(new QListWidget(frame), "ListLanguages");
  fv->addWidget(listLanguages_);
  v->addWidget(frame);
  return page;
}

void CommSettings::ApplyCaptions() {
  setWindowTitle(Tr(kCommSettingsTitleText));
  ApplyCaptionTable(this, CommSettingsCaptions());
}

// Every list is cleared first, so calling this again does not duplicate entries.
void CommSettings::FillLists() {
  listAllPrinters_->clear();
  for (const auto &model : PrinterModelList()) listAllPrinters_->addItem(bytes(model));
  {
    // Blocked so clearing and refilling the ports does not run fillDevices for each change;
    // setFields builds the device list afterwards.
    const QSignalBlocker block(portlNumber_);
    portlNumber_->clear();
    for (const auto &item : CGen::FillListPortNumbers())
      portlNumber_->addItem(QStringLiteral("COM") + item.text, item.value);
  }
  fill(listSpeed_, CGen::FillListSpeed());
  fill(listDataBits_, CGen::FillListDataBits());
  fill(listParity_, CGen::FillListParity());
  fill(listStopBit_, CGen::FillListStopBits());
  fill(listDataControl_, CGen::FillListProtocol());

  listLanguages_->clear();
  // An absent list of names gives an empty language list.
  const auto names = ZivaLibrary::instance().LanguageAllSections(Language().listFile());
  for (const auto &name : SplitLanguageNames(names.value_or(std::string()))) {
    auto *item = new QListWidgetItem(FromCodePage(name), listLanguages_);
    // The raw code-page bytes of the name are kept beside the converted display text; setFields
    // and changeLanguage compare them with Language().section().
    item->setData(Qt::UserRole, QByteArray::fromStdString(name));
  }
}

// The port number is read from the selected item's data; with no selection it reads as 0.
void CommSettings::fillDevices() {
  const int port = portlNumber_->currentData().toInt();
  serialDevice_->clear();
  // A port below 1, or none, leaves the device list empty.
  if (port < 1) return;
  const QString current = links::deviceForComPort(port);
  bool listed = false;
  for (const auto &device : links::availableSerialDevices()) {
    const QString text = device.description.isEmpty()
                             ? device.device
                             : device.device + QStringLiteral("  (") + device.description + ')';
    serialDevice_->addItem(text, device.device);
    if (device.device == current) {
      serialDevice_->setCurrentIndex(serialDevice_->count() - 1);
      listed = true;
    }
  }
  // The device stored for the port is put first and selected even when it is not among the devices
  // present now.
  if (!listed) {
    serialDevice_->insertItem(0, current, current);
    serialDevice_->setCurrentIndex(0);
  }
}

// Records a device only for a port of 1 or more, and only when it differs from the one already
// stored for that port.
void CommSettings::saveSerialDevice() {
  const int port = portlNumber_->currentData().toInt();
  if (port < 1) return;
  // A listed entry carries its device; a typed one is the device itself.
  QString device = serialDevice_->currentText().trimmed();
  // A text that matches an entry's display text, e.g. "device  (description)", is turned back into
  // that entry's bare device name.
  const int at = serialDevice_->findText(device);
  if (at >= 0) device = serialDevice_->itemData(at, kDeviceRole).toString();
  if (!device.isEmpty() && device != links::deviceForComPort(port)) links::recordComPortDevice(port, device);
}

CommSettingsFields CommSettings::fields() const {
  CommSettingsFields f;
  // No checked button (id -1) counts as serial.
  f.link = optionCommunication_->checkedId() == 1 ? 1 : 0;
  f.port = portlNumber_->currentIndex();
  f.speed = latin1(listSpeed_->currentText());
  f.dataBits = listDataBits_->currentIndex();
  f.parity = listParity_->currentIndex();
  f.stopBit = listStopBit_->currentIndex();
  f.dataControl = listDataControl_->currentIndex();
  // The address, TCP port and time-out are trimmed; the framing codes are kept exactly as typed,
  // spaces included.
  f.tcpAddress = latin1(textTcpIpAdress_->text().trimmed());
  f.tcpPort = latin1(textTcpIpPortNumber_->text().trimmed());
  const auto selected = listAllPrinters_->selectedItems();
  // The first selected row, or -1 when no model is selected.
  f.model = selected.isEmpty() ? -1 : listAllPrinters_->row(selected.first());
  f.startCode1 = latin1(startCode1_->text());
  f.checkNetwork = checkNetwork_->isChecked();
  f.middleCode1 = latin1(middleCode1_->text());
  f.middleCode2 = latin1(middleCode2_->text());
  f.endCode1 = latin1(endCode1_->text());
  f.timeout = latin1(textTimeoutInSeconds_->text().trimmed());
  f.drive = local(drive1_->currentText());
  f.directory = local(fullPath_->text());
  f.fileToPrint = local(fileToPrint_->text());
  return f;
}

void CommSettings::setFields(const CommSettingsFields &f) {
  // Showing the stored model must keep the stored framing.
  const QSignalBlocker quiet(listAllPrinters_);
  // Cleared first, so a stored model of -1 shows no selection.
  listAllPrinters_->clearSelection();
  listAllPrinters_->setCurrentRow(-1);
  if (f.model >= 0) listAllPrinters_->setCurrentRow(f.model);
  optionCommunication_->button(f.link == 1 ? 1 : 0)->setChecked(true);
  // setChecked does not emit idClicked, so the frames are enabled here.
  OptionCommunication_Click(f.link == 1 ? 1 : 0);
  textTcpIpAdress_->setText(bytes(f.tcpAddress));
  textTcpIpPortNumber_->setText(bytes(f.tcpPort));
  portlNumber_->setCurrentIndex(f.port);
  // setCurrentIndex triggers fillDevices only when the index actually changes; this call builds
  // the list either way.
  fillDevices();
  // A stored speed missing from the list, e.g. "250000", gives position -1, but setEditText still
  // shows it.
  listSpeed_->setCurrentIndex(listSpeed_->findText(bytes(f.speed)));
  listSpeed_->setEditText(bytes(f.speed));
  listParity_->setCurrentIndex(f.parity);
  listDataControl_->setCurrentIndex(f.dataControl);
  listDataBits_->setCurrentIndex(f.dataBits);
  listStopBit_->setCurrentIndex(f.stopBit);
  drive1_->setEditText(path(f.drive));
  showFolder(path(f.directory));
  fileToPrint_->setText(path(f.fileToPrint));
  startCode1_->setText(bytes(f.startCode1));
  middleCode1_->setText(bytes(f.middleCode1));
  middleCode2_->setText(bytes(f.middleCode2));
  endCode1_->setText(bytes(f.endCode1));
  // Set after MiddleCode1, and setChecked does not emit clicked, so the stored MiddleCode1 is
  // kept.
  checkNetwork_->setChecked(f.checkNetwork);
  textTimeoutInSeconds_->setText(bytes(f.timeout));

  // The current language is selected.
  Language().Initialise();
  const QByteArray current = QByteArray::fromStdString(Language().section());
  for (int i = 0; i < listLanguages_->count(); ++i)
    if (listLanguages_->item(i)->data(Qt::UserRole).toByteArray() == current)
      listLanguages_->setCurrentRow(i);
}

// The stored path is shown even when the model has no index for it, e.g. an empty path; the tree
// then stays where it is.
void CommSettings::showFolder(const QString &folder) {
  fullPath_->setText(folder);
  const QModelIndex index = folders_->index(folder);
  if (!index.isValid()) return;
  // Blocked so currentChanged does not replace the stored text with the model's form of the path.
  const QSignalBlocker block(dir1_->selectionModel());
  dir1_->setCurrentIndex(index);
  dir1_->scrollTo(index);
}

void CommSettings::InitializeValues() { setFields(vastrel::InitializeValues(settings_)); }

// Only the frame of the chosen link stays enabled.
void CommSettings::OptionCommunication_Click(int index) {
  frameSerial_->setEnabled(index == 0);
  frameTcpIp_->setEnabled(index == 1);
}

// With no selection, e.g. after clearSelection, the codes stay as they are.
void CommSettings::ListAllPrinters_Click() {
  const auto selected = listAllPrinters_->selectedItems();
  if (selected.isEmpty()) return;
  // The displayed text, converted back to Windows-1252, is the model identifier FramingForModel
  // expects.
  const ModelFraming framing = FramingForModel(latin1(selected.first()->text()));
  startCode1_->setText(bytes(framing.StartCode1));
  checkNetwork_->setChecked(framing.CheckNetwork);
  middleCode1_->setText(bytes(framing.MiddleCode1));
  middleCode2_->setText(bytes(framing.MiddleCode2));
  endCode1_->setText(bytes(framing.EndCode1));
}

// Replaces MiddleCode1 with the text for the box's new state, discarding any edit.
void CommSettings::CheckNetwork_Click() {
  middleCode1_->setText(bytes(MiddleCodeForNetwork(checkNetwork_->isChecked())));
}

void CommSettings::cmdOK_Click() {
  // Checked first, because fields() would turn an unwritable text into an empty one.
  if (refuseUnwritableText()) return;
  const CommSettingsFields f = fields();
  if (const auto problem = CheckFields(f)) {
    // CheckFields names the control by objectName; the named control must be a QLineEdit, since
    // findChild looks only for that type.
    auto *field = findChild<QLineEdit *>(QString::fromLatin1(problem->field));
    refuseField(field, GetLanguageText(problem->text), ToCodePage(field->text()));
    return;
  }
  SaveCommSetting(f, settings_);
  // Run after SaveCommSetting, so the port it reads is the one being saved.
  saveSerialDevice();
  settings_.SaveInitValues();
  changeLanguage();
  // Any refusal above returns early, keeping the dialog open with the settings untouched.
  accept();
}

void CommSettings::refuseField(QLineEdit *field, const std::string &line1, const std::string &line2) {
  // Switches to the tab that contains the field, so the message points at a visible control.
  if (auto *tabs = findChild<QTabWidget *>("TabCommunication"))
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(field)) tabs->setCurrentIndex(i);
  ShowMessage(line1, line2);
  field->setFocus();
  field->selectAll();
}

bool CommSettings::refuseUnwritableText() {
  // The speed combo is editable, so it has a line edit; the null check skips it otherwise.
  QLineEdit *const texts[] = {
      listSpeed_->lineEdit(), textTcpIpAdress_, textTcpIpPortNumber_, startCode1_, middleCode1_,
      middleCode2_,           endCode1_,        textTimeoutInSeconds_};
  for (QLineEdit *field : texts) {
    QChar missing;
    // ToWindows1252 reports the first character it cannot hold in `missing`.
    if (field == nullptr || ToWindows1252(field->text(), &missing)) continue;
    // The field is named by its label, as the operator sees it.
    QString name = field->objectName();
    for (const QLabel *l : findChildren<QLabel *>())
      if (l->buddy() == field || (field == listSpeed_->lineEdit() && l->buddy() == listSpeed_))
        name = l->text().remove(QLatin1Char('&'));
    refuseField(field, ToCodePage(MissingCharacterText(missing)),
                ToCodePage(name + QStringLiteral(": ") + field->text()));
    // Stops at the first unwritable field, in the order of the array.
    return true;
  }
  return false;
}

void CommSettings::changeLanguage() {
  auto *item = listLanguages_->currentItem();
  if (!item) return;
  const std::string chosen = item->data(Qt::UserRole).toByteArray().toStdString();
  Language().Initialise();
  // Choosing the language already in use writes nothing and leaves the captions alone.
  if (chosen == Language().section()) return;
  ZivaLibrary::instance().LanguageSetSection(Language().listFile(), chosen);
  Language().Reset();
  // Only after Reset, so the caller's windows read texts in the new language.
  if (captionsChanged_) captionsChanged_();
}

void CommSettings::cmdCancel_Click() { reject(); }

void CommSettings::CmdSetCS_Click() {
  // The label software starts the terminal by its executable's name.
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  RegisterInLabelSoftware(exe.toLocal8Bit().toStdString());
}

void CommSettings::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Centred only on the first show; later shows keep wherever the user moved it.
  if (centred_) return;
  centred_ = true;
  // Falls back to the primary screen when the dialog has none yet.
  if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}

void ShowCommSettings(Form1 &main) {
  // Created on the stack; exec blocks until OK or Cancel, and the callback reapplies the main
  // window's captions after a language change.
  CommSettings dialog(
      main.GlobalSettings, [&main] { main.ApplyCaptions(); }, &main);
  dialog.exec();
}

void ConnectCommSettings(Form1 &main) {
  QObject::connect(
      &main, &Form1::settingsRequested, &main, [&main] { ShowCommSettings(main); }, Qt::DirectConnection);
}

}  // namespace vastrel
