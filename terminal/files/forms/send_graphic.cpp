/*
 * Implements the send-graphic dialog and the 1-bit BMP check. A chosen or typed path goes through
 * setBitmap, which checks and loads the file and suggests a printer name. refresh then redraws the
 * preview, the size, the name hint and whether Send is enabled. Send runs files::SendGraphic in
 * line with the dialog's environment, whose progress callback, set in the constructor, feeds the
 * bar, the sent_/total_ counts and progressChanged. While sending_ is set, Stop and closing the
 * window only request a stop.
 */
#include "files/forms/send_graphic.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/file_link.h"
#include "files/forms/manage_file.h"
#include "shell/code_page.h"
#include "shell/forms/field_keys.h"
#include "shell/forms/status_label.h"

namespace vastrel {

namespace {

// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression.
template <typename W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A bitmap larger than the printer's canvas many times over is no graphic.
constexpr qint64 kBitmapLimit = 16 * 1024 * 1024;

}  // namespace

bool IsOneBitBitmap(const QString &path) {
  const QFileInfo info(path);
  // Anything that is not a regular file, or is larger than 16 MiB (16,777,216 bytes), is rejected
  // before it is opened.
  if (!info.isFile() || info.size() > kBitmapLimit) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The first 30 bytes cover the "BM" signature and the BMP bit-count field at offsets 28–29, a
  // little-endian 16-bit value that must be 1. A shorter file fails.
  const QByteArray head = file.read(30);
  return head.size() == 30 && head.startsWith("BM") && head[28] == 1 && head[29] == 0;
}

SendGraphicDialog::SendGraphicDialog(files::SendEnvironment env, const QString &folder, QWidget *parent)
    : QDialog(parent), env_(std::move(env)), folder_(folder) {
  setObjectName("SendGraphic");
  setWindowTitle(Tr(4160));
  // Enter in the path or name field sends nothing.
  KeepEnterInFields(*this);

  path_ = named(new QLineEdit(this), "GraphicFile");
  auto *choose = named(new QPushButton(Tr(4162), this), "ChooseGraphicFile");
  connect(choose, &QPushButton::clicked, this, &SendGraphicDialog::chooseBitmap);
  // The bitmap is reloaded only when the text differs from the current path, so leaving the field
  // unchanged keeps the picture and the status.
  connect(path_, &QLineEdit::editingFinished, this, [this] {
    if (path_->text() != bitmap_) setBitmap(path_->text());
  });
  auto *fileLine = new QHBoxLayout;
  fileLine->addWidget(path_, 1);
  fileLine->addWidget(choose);

  picture_ = named(new QLabel(this), "GraphicPicture");
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(320, 160);
  picture_->setFrameShape(QFrame::StyledPanel);
  picture_->setStyleSheet(QStringLiteral("background: white;"));
  size_ = named(new QLabel(this), "GraphicSize");

  name_ = named(new QLineEdit(this), "GraphicName");
  name_->setMaxLength(files::kGraphicNameLength);
  name_->setPlaceholderText(QString(files::kGraphicNameLength, QLatin1Char('_')));
  nameHint_ = named(new QLabel(this), "GraphicNameHint");
  connect(name_, &QLineEdit::textChanged, this, &SendGraphicDialog::refresh);

  generation_ = named(new QComboBox(this), "GraphicGeneration");
  generation_->addItem(Tr(4170), int(files::Generation::New));
  generation_->addItem(Tr(4169), int(files::Generation::Old));
  setGeneration(files::GenerationOf(env_.deviceName));

  progress_ = named(new QProgressBar(this), "GraphicProgress");
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  status_ = named(new StatusLabel(this), "GraphicStatus");

  auto *buttons = new QDialogButtonBox(this);
  send_ = named(buttons->addButton(Tr(4171), QDialogButtonBox::AcceptRole), "CmdSendGraphic");
  stop_ = named(buttons->addButton(Tr(4116), QDialogButtonBox::ActionRole), "CmdStop");
  auto *close = named(buttons->addButton(Tr(4131), QDialogButtonBox::RejectRole), "CmdCancel");
  stop_->setEnabled(false);
  // Send keeps the window open: the outcome is read here.
  disconnect(buttons, nullptr, this, nullptr);
  connect(send_, &QPushButton::clicked, this, [this] { Send(); });
  connect(stop_, &QPushButton::clicked, this, [] { files::RequestStopToSend(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto *form = new QFormLayout;
  form->addRow(Tr(4161), fileLine);
  form->addRow(QString(), picture_);
  form->addRow(QString(), size_);
  form->addRow(Tr(4163), name_);
  form->addRow(QString(), nameHint_);
  form->addRow(Tr(4165), generation_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(buttons);

  // The bar's range is 0 to 1000, so 250 of 1000 bytes sent shows 250. A total of 0 shows the bar
  // full rather than dividing by zero.
  env_.progress = [this](qint64 sent, qint64 total) {
    sent_ = sent;
    total_ = total;
    progress_->setValue(total > 0 ? int(sent * 1000 / total) : 1000);
    emit progressChanged(sent, total);
  };
  refresh();
  resize(520, 460);
}

void SendGraphicDialog::chooseBitmap() {
  const QString path =
      QFileDialog::getOpenFileName(this, Tr(4160), folder_, QStringLiteral("BMP (*.bmp *.BMP)"));
  if (!path.isEmpty()) setBitmap(path);
}

bool SendGraphicDialog::setBitmap(const QString &path) {
  // The path is kept even when rejected, but image_ is cleared, so refresh disables Send until a
  // valid bitmap is loaded.
  bitmap_ = path;
  path_->setText(path);
  image_ = QImage();
  status_->clear();
  if (!IsOneBitBitmap(path)) {
    status_->setText(Tr(4177) + QLatin1Char(' ') + path);
    refresh();
    return false;
  }
  // The next file chooser opens in the folder of the last accepted bitmap.
  folder_ = QFileInfo(path).absolutePath();
  image_.load(path, "BMP");
  // A name is suggested only when the field is empty, so a typed name survives a change of bitmap.
  // "label-2.bmp" gives "LABEL2": non-ASCII characters, dots and dashes are dropped, and the
  // result is cut to the name length.
  if (name_->text().isEmpty()) {
    // The file's name, as far as the printer can keep it, as a start.
    QString suggestion;
    for (const QChar c : QFileInfo(path).completeBaseName())
      if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'))) suggestion += c.toUpper();
    name_->setText(suggestion.left(files::kGraphicNameLength));
  }
  refresh();
  return true;
}

void SendGraphicDialog::setGraphicName(const QString &name) { name_->setText(name); }

void SendGraphicDialog::setGeneration(files::Generation generation) {
  generation_->setCurrentIndex(generation_->findData(int(generation)));
}

files::Generation SendGraphicDialog::generation() const {
  return files::Generation(generation_->currentData().toInt());
}

files::GraphicName SendGraphicDialog::graphicName() const { return files::PrinterGraphicName(name_->text()); }

void SendGraphicDialog::refresh() {
  if (image_.isNull()) {
    picture_->clear();
    size_->clear();
  } else {
    // The picture is shrunk, keeping its aspect ratio, only when it exceeds the label less an
    // 8-pixel margin; smaller bitmaps are shown at their own size.
    const QSize room = picture_->size() - QSize(8, 8);
    QImage shown = image_.width() > room.width() || image_.height() > room.height()
                       ? image_.scaled(room, Qt::KeepAspectRatio)
                       : image_;
    picture_->setPixmap(QPixmap::fromImage(shown));
    size_->setText(Tr(4178).arg(image_.width()).arg(image_.height()));
  }
  const files::GraphicName name = graphicName();
  const QString limit = Tr(4164).arg(files::kGraphicNameLength);
  // An empty field shows the length hint rather than an error, so an unstarted name is not shown
  // in red.
  nameHint_->setText(name.ok() || name_->text().isEmpty() ? limit
                                                          : Tr(name.problem).arg(files::kGraphicNameLength));
  nameHint_->setStyleSheet(name.ok() || name_->text().isEmpty() ? QString()
                                                                : QStringLiteral("color: #b01010;"));
  send_->setEnabled(!sending_ && !image_.isNull() && name.ok());
}

files::GraphicOutcome SendGraphicDialog::Send() {
  const files::GraphicName name = graphicName();
  // These guards match the ones that enable Send, and they block a second send started while one
  // is running.
  if (sending_ || image_.isNull() || !name.ok()) return files::GraphicOutcome::NotConverted;
  sending_ = true;
  sent_ = total_ = 0;
  ResetSendProgress(*progress_);
  stop_->setEnabled(true);
  refresh();
  status_->setText(Tr(405));
  const files::GraphicOutcome outcome = files::SendGraphic(bitmap_, name, generation(), env_);
  stop_->setEnabled(false);
  sending_ = false;
  switch (outcome) {
    case files::GraphicOutcome::Sent:
      status_->setText(Tr(4172).arg(name.padded.trimmed()).arg(total_));
      break;
    case files::GraphicOutcome::NotOpened: status_->setText(Tr(4173)); break;
    case files::GraphicOutcome::NotConverted: status_->setText(Tr(4174) + QLatin1Char(' ') + bitmap_); break;
    case files::GraphicOutcome::LinkFailed: status_->setText(Tr(4175).arg(sent_).arg(total_)); break;
    case files::GraphicOutcome::Stopped: status_->setText(Tr(4176).arg(sent_).arg(total_)); break;
  }
  // Outcomes other than Sent and Stopped, including NotOpened and NotConverted, end the bar as a
  // failed link.
  ShowSendEnd(*progress_, outcome == files::GraphicOutcome::Sent      ? files::SendOutcome::Sent
                          : outcome == files::GraphicOutcome::Stopped ? files::SendOutcome::Stopped
                                                                      : files::SendOutcome::LinkFailed);
  status_->setStyleSheet(outcome == files::GraphicOutcome::Sent ? QString()
                                                                : QStringLiteral("color: #b01010;"));
  refresh();
  return outcome;
}

QString SendGraphicDialog::statusText() const { return status_->text(); }

void SendGraphicDialog::reject() {
  // Escape or Close during a send only asks the transfer to stop; the window stays open until Send
  // returns and shows the outcome.
  if (sending_) {
    files::RequestStopToSend();
    return;
  }
  QDialog::reject();
}

}  // namespace vastrel
