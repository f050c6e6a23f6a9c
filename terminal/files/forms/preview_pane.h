// The label as the operator types it: the editor's bytes drawn by the
// library's preview a moment after the last key, with zoom, the label's
// area, the printer's errors in words, and a click on a field that leads
// back to the line that drew it.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

#include "files/file_library.h"
#include "files/label_preview.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QTemporaryDir;
class QTimer;

namespace vastrel {

class ZivaLibrary;

// The editor's text as the pane previews it.
struct PreviewText {
  QByteArray bytes;
  bool interpreted = false;  // "TTForm": framed line by line as the sender does
  files::FrameCodes codes;   // the sender's framing
  QString folder;            // the file's folder: REM lines' files are there
  QString deviceName;        // the printer model: the graphics' generation
};

class PreviewPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDelayMs = 200;

  explicit PreviewPane(ZivaLibrary &library, QWidget *parent = nullptr);
  ~PreviewPane() override;

  // Draws the text once the operator has paused; a newer call replaces it.
  void schedule(const PreviewText &text);
  // Draws the text now.
  void render(const PreviewText &text);
  bool pending() const;

  const files::LabelPreview &preview() const { return preview_; }
  const QImage &image() const { return image_; }
  QString errorText() const;
  QString areaText() const;

  // 1.0 shows one dot per screen pixel.
  double zoom() const { return zoom_; }
  void zoomIn();
  void zoomOut();
  void actualSize();
  void fit();

  // Dates and times at this computer's clock ("Now"), or at the library's
  // fixed moment (the default, the same whenever the preview is made).
  void setNow(bool now);
  bool now() const;

  // The field at a dot of the picture leads to its line.
  void clickDot(int x, int y);

  // PNG or BMP by the name's ending; false (with the cause in `error`)
  // when nothing is shown or the file cannot be written.
  bool savePicture(const QString &path, QString *error = nullptr) const;
  void SavePreviewAs();

  void ApplyCaptions();

 signals:
  void fieldClicked(int line);
  void updated();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void show_();
  void setZoom(double zoom, bool fitting);

  ZivaLibrary &library_;
  std::unique_ptr<QTemporaryDir> work_;
  std::unique_ptr<files::FileLibrary> fileLibrary_;
  QTimer *delay_;
  PreviewText pending_;
  PreviewText shown_;  // drawn last: drawn again when the clock changes
  files::LabelPreview preview_;
  QImage image_;
  double zoom_ = 1.0;
  bool fitting_ = true;

  class LabelView *view_;
  QScrollArea *scroll_;
  QCheckBox *now_;
  QLabel *area_;
  QLabel *errors_;
};

}  // namespace vastrel
