// "Send graphic...": a 1-bit bitmap chosen and seen, the printer's name for
// it typed (checked and padded as the printer reads it), the printer
// generation, and the send with its progress.
#pragma once

#include <QDialog>
#include <QImage>

#include "files/file_sender.h"
#include "files/graphic_send.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vastrel {

class SendGraphicDialog : public QDialog {
  Q_OBJECT

 public:
  // `env` is the sender's context (link, library, codes, program folder);
  // the bitmap is chosen starting in `folder`.
  SendGraphicDialog(files::SendEnvironment env, const QString &folder, QWidget *parent = nullptr);

  // Shows the bitmap; false (with the cause shown) when it is no 1-bit BMP.
  bool setBitmap(const QString &path);
  void setGraphicName(const QString &name);
  void setGeneration(files::Generation generation);
  files::Generation generation() const;
  files::GraphicName graphicName() const;

  // Sends; the outcome is also shown in words.
  files::GraphicOutcome Send();
  QString statusText() const;

  void reject() override;

 signals:
  void progressChanged(qint64 sent, qint64 total);

 private:
  void chooseBitmap();
  void refresh();

  files::SendEnvironment env_;
  QString folder_;
  QString bitmap_;
  QImage image_;
  bool sending_ = false;
  qint64 sent_ = 0;
  qint64 total_ = 0;

  QLineEdit *path_;
  QLabel *picture_;
  QLabel *size_;
  QLineEdit *name_;
  QLabel *nameHint_;
  QComboBox *generation_;
  QProgressBar *progress_;
  QLabel *status_;
  QPushButton *send_;
  QPushButton *stop_;
};

// A 1-bit BMP: the file's bits per pixel field says 1. Reads at most the
// header of a regular file.
bool IsOneBitBitmap(const QString &path);

}  // namespace vastrel
