/*
 * Turns command text into a label picture with the printer library and shows it zoomed, with its
 * errors. schedule stores a text and restarts a single-shot timer; on timeout, render runs it
 * through PreviewSourceOf and MakeLabelPreview, loads the returned BMP into image_, and show_
 * refreshes the error and area labels. LabelView paints image_ at the pane's zoom and maps clicks
 * back to dots, which clickDot turns into fieldClicked with the field's editor line. zoom_ and
 * fitting_ are shared by both classes: while fitting_ is set, every render and resize recomputes
 * the zoom from the viewport.
 */
#include "files/forms/preview_pane.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "files/command_text.h"
#include "shell/code_page.h"
#include "shell/language_texts.h"
#include "shell/printer_errors.h"
#include "shell/ziva_library.h"

namespace vastrel {

namespace {

// Zoom is clamped to this range and stepped by multiplying or dividing by kStep: from 1.0, zoom in
// gives 1.25, then 1.5625; zoom out gives 0.8.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
constexpr double kStep = 1.25;
constexpr int kMargin = 12;  // grey around the label

// The library's own failures, by result code, as language texts.
constexpr struct {
  // errorText appends the text of the entry whose code equals the preview's result code; other
  // codes show the number alone.
  int code;
  int text;
} kResultTexts[] = {{1060, 4151}, {1061, 4152}, {1062, 4153}, {1063, 4154}};

// Sets the object name and returns the same pointer, so ApplyCaptions can later find the widget by
// that name.
template <typename W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Looks the printer error up in the language of the current section and converts it from that
// language's charset; an empty result makes errorText show only the number.
QString meaning(int number) {
  const std::string words = PrinterErrorMeaning(number, PrinterErrorLanguageOf(Language().section()));
  return FromCodePage(words, Language().charset());
}

}  // namespace

// The picture at the pane's zoom on a grey ground; a click names its dot.
class LabelView : public QWidget {
 public:
  explicit LabelView(PreviewPane &pane) : QWidget(&pane), pane_(pane) {
    setObjectName("PreviewPicture");
    setCursor(Qt::PointingHandCursor);
  }

  // Sizes the widget to the scaled picture plus the margin on each side: a 400x300 picture at zoom
  // 0.5 gives 224x174. A null picture leaves just the 24x24 of margins.
  void refit() {
    const QImage &image = pane_.image();
    const QSize size = image.isNull() ? QSize(0, 0) : image.size() * pane_.zoom();
    setFixedSize(size + QSize(2 * kMargin, 2 * kMargin));
    update();
  }

  // The dot of the picture under a point of this widget.
  QPoint dotAt(QPoint at) const {
    // Inverse of pointOf, truncated toward zero: at zoom 2, a click at (32,52) gives dot (10,20).
    // Points in the margin give dots outside the picture, and fieldAt is left to judge them.
    return QPoint(int((at.x() - kMargin) / pane_.zoom()), int((at.y() - kMargin) / pane_.zoom()));
  }
  QPoint pointOf(int x, int y) const {
    return QPoint(kMargin + int(x * pane_.zoom()), kMargin + int(y * pane_.zoom()));
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QImage &image = pane_.image();
    if (image.isNull()) return;
    const QRect label(QPoint(kMargin, kMargin), image.size() * pane_.zoom());
    // A translucent shadow offset by 3 dots, then the white label, then the picture. Smoothing is
    // used only when shrinking.
    p.fillRect(label.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillRect(label, Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform, pane_.zoom() < 1.0);
    p.drawImage(label, image);
    // Fields the printer refused stand out.
    p.setPen(QPen(QColor(200, 30, 30), 1, Qt::DashLine));
    // Only fields marked as errors and with a positive width get the dashed red box, scaled like
    // the picture.
    for (const files::PreviewField &f : pane_.preview().fields)
      if (f.error && f.width > 0)
        p.drawRect(QRect(pointOf(f.x, f.y), QSize(f.width, f.height) * pane_.zoom()));
    p.setPen(QColor(150, 150, 150));
    p.drawRect(label.adjusted(0, 0, -1, -1));
  }

  void mousePressEvent(QMouseEvent *event) override {
    // Only the left button names a dot; the event position is converted to the widget's integer
    // point.
    if (event->button() != Qt::LeftButton) return;
    const QPoint dot = dotAt(event->position().toPoint());
    pane_.clickDot(dot.x(), dot.y());
  }

 private:
  PreviewPane &pane_;
};

PreviewPane::PreviewPane(ZivaLibrary &library, QWidget *parent)
    : QWidget(parent),
      library_(library),
      work_(std::make_unique<QTemporaryDir>()),
      fileLibrary_(std::make_unique<files::ZivaFileLibrary>(library)),
      delay_(new QTimer(this)) {
  setObjectName("PreviewPane");
  delay_->setSingleShot(true);
  delay_->setInterval(kDelayMs);
  // A fired timer renders whatever was stored last, so only the newest scheduled text is ever
  // rendered.
  connect(delay_, &QTimer::timeout, this, [this] { render(pending_); });

  auto tool = [this](const char *name, void (PreviewPane::*slot)()) {
    auto *b = named(new QToolButton(this), name);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, slot);
    return b;
  };
  auto *bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(named(new QLabel(this), "LabelPreview"));
  bar->addStretch(1);
  now_ = named(new QCheckBox(this), "PreviewNow");
  // Toggling re-renders the text last shown, so the changed clock setting takes effect at once.
  connect(now_, &QCheckBox::toggled, this, [this] { render(shown_); });
  bar->addWidget(now_);
  bar->addWidget(tool("PreviewZoomOut", &PreviewPane::zoomOut));
  bar->addWidget(tool("PreviewZoomIn", &PreviewPane::zoomIn));
  bar->addWidget(tool("PreviewFit", &PreviewPane::fit));
  bar->addWidget(tool("PreviewActualSize", &PreviewPane::actualSize));
  bar->addWidget(tool("SavePreviewAs", &PreviewPane::SavePreviewAs));

  view_ = new LabelView(*this);
  scroll_ = named(new QScrollArea(this), "PreviewScroll");
  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setMinimumSize(260, 200);

  area_ = named(new QLabel(this), "PreviewArea");
  errors_ = named(new QLabel(this), "PreviewErrors");
  errors_->setWordWrap(true);
  errors_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errors_->setStyleSheet(QStringLiteral("color: #b01010;"));
  errors_->hide();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(scroll_, 1);
  layout->addWidget(errors_);
  layout->addWidget(area_);
  // Runs last because it looks the buttons up by name and calls show_, which uses errors_, area_
  // and view_.
  ApplyCaptions();
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::ApplyCaptions() {
  // findChild results are dereferenced unchecked, so these names must match the ones given with
  // named in the constructor.
  findChild<QLabel *>("LabelPreview")->setText(Tr(4140));
  now_->setText(Tr(4157));
  now_->setToolTip(Tr(4158));
  constexpr struct {
    const char *name;
    int text;
    const char *glyph;
  } kTools[] = {{"PreviewZoomOut", 4143, "\xe2\x88\x92"},
                {"PreviewZoomIn", 4142, "+"},
                {"PreviewFit", 4141, nullptr},
                {"PreviewActualSize", 4144, nullptr},
                {"SavePreviewAs", 4145, nullptr}};
  for (const auto &t : kTools) {
    auto *b = findChild<QToolButton *>(QString::fromLatin1(t.name));
    b->setToolTip(Tr(t.text));
    // The tooltip is always the language text; a button with a glyph shows the glyph, the others
    // show the text.
    b->setText(t.glyph ? QString::fromUtf8(t.glyph) : Tr(t.text));
  }
  show_();
}

// Each call replaces the pending text and restarts the delay, so a burst of edits renders once,
// kDelayMs after the last.
void PreviewPane::schedule(const PreviewText &text) {
  pending_ = text;
  delay_->start();
}

bool PreviewPane::pending() const { return delay_->isActive(); }

void PreviewPane::setNow(bool now) { now_->setChecked(now); }

bool PreviewPane::now() const { return now_->isChecked(); }

void PreviewPane::render(const PreviewText &text) {
  // Stopping the timer first means a direct render cancels any scheduled one.
  delay_->stop();
  shown_ = text;
  // The library's clock is its own until told otherwise: tell it every time.
  const QDateTime at = QDateTime::currentDateTime();
  if (now_->isChecked())
    library_.SetPreviewClock(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                             at.time().minute(), at.time().second());
  else
    library_.SetPreviewClock(0, 0, 0, 0, 0, 0);
  // Without a working folder the library is not asked; the folder's error and the temp path become
  // the problem shown.
  if (!work_->isValid()) {
    preview_ = {};
    preview_.problem = work_->errorString() + QStringLiteral(": ") + QDir::tempPath();
    image_ = QImage();
    show_();
    emit updated();
    return;
  }
  const files::PreviewSource source = files::PreviewSourceOf(
      text.bytes, text.interpreted, text.codes, text.folder, text.deviceName, *fileLibrary_, work_->path());
  if (source.bytes.isEmpty()) {
    // Nothing for the printer to run: said so, not asked of the library.
    preview_ = {};
    preview_.problem = Tr(4188);
  } else {
    preview_ = files::MakeLabelPreview(library_, source.bytes, work_->path(), source.lineOf);
  }
  // The source's messages are kept whether or not the library ran.
  preview_.messages = source.messages;
  image_ = QImage();
  // The picture is loaded only from a successful preview; otherwise image_ stays null and show_
  // hides the view.
  if (preview_.ok()) image_.loadFromData(preview_.picture, "BMP");
  show_();
  // fitting_ survives renders, so a fitted pane refits each new picture to the viewport.
  if (fitting_)
    fit();
  else
    view_->refit();
  emit updated();
}

QString PreviewPane::areaText() const {
  if (image_.isNull()) return {};
  return Tr(4146).arg(preview_.width).arg(preview_.height);
}

QString PreviewPane::errorText() const {
  QStringList lines;
  if (!preview_.ok()) {
    // A failed preview heads the list with its code. Code 0 replaces that head with the general
    // text and the problem, and a code in kResultTexts gains its text.
    QString head = Tr(4147).arg(preview_.code);
    for (const auto &r : kResultTexts)
      if (r.code == preview_.code) head += QStringLiteral(": ") + Tr(r.text);
    if (preview_.code == 0) head = Tr(4150) + QLatin1Char(' ') + preview_.problem;
    lines << head;
  }
  lines << preview_.messages;
  for (const files::PreviewRefusal &r : preview_.refusals) {
    const QString words = meaning(r.error);
    const QString text =
        words.isEmpty() ? QString::number(r.error) : QStringLiteral("%1 %2").arg(r.error).arg(words);
    lines << (r.line >= 0 ? Tr(4148).arg(r.line + 1) + QStringLiteral(": ") + text : text);
  }
  return lines.join(QLatin1Char('\n'));
}

void PreviewPane::show_() {
  const QString errors = errorText();
  errors_->setText(errors);
  // The error label is hidden whenever there is nothing to report.
  errors_->setVisible(!errors.isEmpty());
  area_->setText(areaText());
  view_->setVisible(!image_.isNull());
}

void PreviewPane::setZoom(double zoom, bool fitting) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  // fitting records whether the zoom follows the viewport; any manual zoom clears it.
  fitting_ = fitting;
  view_->refit();
}

void PreviewPane::zoomIn() { setZoom(zoom_ * kStep, false); }
void PreviewPane::zoomOut() { setZoom(zoom_ / kStep, false); }
void PreviewPane::actualSize() { setZoom(1.0, false); }

void PreviewPane::fit() {
  // With no picture yet, only the wish to fit is recorded, and the next render applies it.
  if (image_.isNull()) {
    fitting_ = true;
    return;
  }
  // Room is the viewport less the margins and 4 more dots. A 500x400 viewport gives 472x372, so an
  // 812x406 picture gets min(0.581, 0.916), about 0.58. A viewport smaller than the margins gives
  // zero or less, and 1.0 is used instead.
  const QSize room = scroll_->viewport()->size() - QSize(2 * kMargin + 4, 2 * kMargin + 4);
  const double zoom =
      std::min(double(room.width()) / image_.width(), double(room.height()) / image_.height());
  setZoom(zoom > 0 ? zoom : 1.0, true);
}

void PreviewPane::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Resizing changes the zoom only while fitting.
  if (fitting_) fit();
}

void PreviewPane::clickDot(int x, int y) {
  // Fields without an editor line (negative) are ignored.
  if (const files::PreviewField *f = preview_.fieldAt(x, y); f && f->line >= 0) emit fieldClicked(f->line);
}

bool PreviewPane::savePicture(const QString &path, QString *error) const {
  if (image_.isNull()) {
    if (error) *error = Tr(4153);
    return false;
  }
  // The suffix is compared without case. Any suffix other than bmp is written as PNG.
  const bool bmp = QFileInfo(path).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0;
  // A BMP keeps the library's own 1-bit file; PNG goes through Qt's writer.
  if (bmp) {
    QString cause;
    // The library's BMP bytes are written unchanged rather than re-encoded from image_.
    if (files::WriteBytes(path, preview_.picture, &cause)) return true;
    if (error) *error = cause + QStringLiteral(": ") + path;
    return false;
  }
  if (image_.save(path, "PNG")) return true;
  if (error) *error = Tr(4152) + QStringLiteral(": ") + path;
  return false;
}

void PreviewPane::SavePreviewAs() {
  if (image_.isNull()) return;
  QString chosen;
  const QString path =
      QFileDialog::getSaveFileName(this, Tr(4145), {}, QStringLiteral("PNG (*.png);;BMP (*.bmp)"), &chosen);
  if (path.isEmpty()) return;
  QString target = path;
  // With no suffix typed, the chosen filter decides: BMP appends .bmp, anything else .png.
  if (QFileInfo(target).suffix().isEmpty())
    target += chosen.startsWith(QLatin1String("BMP")) ? QStringLiteral(".bmp") : QStringLiteral(".png");
  QString error;
  if (!savePicture(target, &error)) {
    // The failure stays in the error label until the next show_ rewrites it.
    errors_->setText(error);
    errors_->show();
  }
}

}  // namespace vastrel
