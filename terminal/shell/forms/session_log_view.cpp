/*
 * Builds the operator's view of a SessionLog: a bold title and a hex checkbox above a tree view
 * bound straight to the log model, with a delegate that colours the Result column by each entry's
 * severity. The view holds the log by reference, so copying, clearing and hex mode act on the same
 * model the rest of the terminal fills, and the log must outlive the view. The checkbox and the
 * context menu's checkable action both go through setHex, which keeps them in step with the log.
 * Appending reads its path from the per-user store, asks for one through chooseFile when none is
 * stored, and reports through the status signal.
 */
#include "shell/forms/session_log_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <user_store.h>

#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/session_log.h"

namespace vastrel {
namespace {

// The Result column in red for a failure and in amber for a wait that did
// not end on the reply's end mark.
class ResultColours final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base class fills the option first, so the colour and bold set here override the default
  // style; every other column keeps its default look.
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != SessionLog::ColResult) return;
    const auto severity = SessionLog::Severity(index.data(SessionLog::SeverityRole).toInt());
    QColor colour;
    if (severity == SessionLog::Severity::Failed) colour = QColor(0xb0, 0x1c, 0x1c);
    if (severity == SessionLog::Severity::Doubtful) colour = QColor(0x9a, 0x5b, 0x00);
    // A default-constructed QColor is invalid, so any severity other than Failed or Doubtful
    // leaves the option as the base class set it.
    if (!colour.isValid()) return;
    option->palette.setColor(QPalette::Text, colour);
    option->font.setBold(true);
  }
};

}  // namespace

SessionLogView::SessionLogView(SessionLog &log, QWidget *parent) : QWidget(parent), log_(log) {
  setObjectName("SessionLogView");
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto *top = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName("LabelSessionLog");
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  hex_ = new QCheckBox(this);
  hex_->setObjectName("CheckLogHex");
  top->addWidget(title_);
  top->addStretch(1);
  top->addWidget(hex_);
  v->addLayout(top);

  view_ = new QTreeView(this);
  view_->setObjectName("SessionLog");
  // The log is the model itself with no proxy, so the row numbers the selection model reports are
  // the log's own entry numbers, which copySelection hands back to log_.lines.
  view_->setModel(&log_);
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setAlternatingRowColors(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setTextElideMode(Qt::ElideRight);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setMinimumHeight(120);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(9);
  view_->setFont(mono);
  view_->header()->setStretchLastSection(true);
  // The delegate is parented to the view and is destroyed with it.
  view_->setItemDelegate(new ResultColours(view_));
  v->addWidget(view_, 1);
  // The widths are measured with the fixed-width font, so this must come after setFont.
  fitColumns();

  connect(hex_, &QCheckBox::toggled, this, &SessionLogView::setHex);
  connect(view_, &QWidget::customContextMenuRequested, this, &SessionLogView::showMenu);
  // A new entry comes into sight unless the operator scrolled back to read.
  // One scroll per burst of entries: each scroll lays out the whole view.
  scroll_ = new QTimer(this);
  // A zero-interval single-shot timer fires once control returns to the event loop, so a burst of
  // inserted rows produces a single scrollToBottom.
  scroll_->setSingleShot(true);
  scroll_->setInterval(0);
  connect(scroll_, &QTimer::timeout, view_, &QTreeView::scrollToBottom);
  connect(&log_, &QAbstractItemModel::rowsInserted, this, [this] {
    QScrollBar *bar = view_->verticalScrollBar();
    // A value within one of the maximum counts as following the end, e.g. maximum 500 and value
    // 499; a scroll already pending is not started again.
    if (bar->value() >= bar->maximum() - 1 && !scroll_->isActive()) scroll_->start();
  });
}

// Widths are multiples of the width of the digit '0': if it is 7 pixels, the time column gets 105
// and the printer column 182; the last column stretches to fill the rest.
void SessionLogView::fitColumns() {
  const QFontMetrics m(view_->font());
  const int w = m.horizontalAdvance(QLatin1Char('0'));
  view_->setColumnWidth(SessionLog::ColTime, w * 15);
  view_->setColumnWidth(SessionLog::ColPrinter, w * 26);
  view_->setColumnWidth(SessionLog::ColSent, w * 28);
  view_->setColumnWidth(SessionLog::ColReply, w * 34);
}

void SessionLogView::applyCaptions() {
  title_->setText(Tr(5200));
  hex_->setText(Tr(5212));
  // Captions and cell texts are looked up by number in the current language, so the header and
  // every cell are announced as changed for the view to ask for them again.
  emit log_.headerDataChanged(Qt::Horizontal, 0, SessionLog::ColumnCount - 1);
  // With no entries there is no valid range to announce, since index(-1, ...) would be invalid.
  if (log_.count())
    emit log_.dataChanged(log_.index(0, 0), log_.index(log_.count() - 1, SessionLog::ColumnCount - 1));
}

void SessionLogView::setHex(bool on) {
  // Checking the box emits toggled, which calls setHex again; this comparison stops that second
  // call from setting the box once more.
  if (hex_->isChecked() != on) hex_->setChecked(on);
  log_.setHex(on);
}

void SessionLogView::copySelection() {
  QList<int> rows;
  for (const QModelIndex &i : view_->selectionModel()->selectedRows()) rows.append(i.row());
  // selectedRows comes back in the order the rows were picked, so sorting puts the copied lines in
  // log order.
  std::sort(rows.begin(), rows.end());
  // With nothing selected, the menu's copy falls back to copying every entry.
  if (rows.isEmpty()) return copyAll();
  QApplication::clipboard()->setText(log_.lines(rows));
}

void SessionLogView::copyAll() {
  QList<int> rows;
  for (int r = 0; r < log_.count(); ++r) rows.append(r);
  QApplication::clipboard()->setText(log_.lines(rows));
}

void SessionLogView::chooseFile() {
  const QString app = platform::applicationTitle();
  const QString current = platform::GetSetting(app, kStoreSection, kStoreKey, QString());
  // The stored path is offered as the starting point; overwriting is not confirmed because the
  // file is appended to, not replaced.
  const QString file = QFileDialog::getSaveFileName(this, Tr(5222), current, QString(), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  // Cancelling returns an empty name and leaves the stored path as it was.
  if (!file.isEmpty()) platform::SaveSetting(app, kStoreSection, kStoreKey, file);
}

void SessionLogView::appendToFile() {
  const QString app = platform::applicationTitle();
  // The store is read again after chooseFile so a newly chosen path is used; if it is still empty
  // the operator cancelled and nothing is written.
  if (platform::GetSetting(app, kStoreSection, kStoreKey, QString()).isEmpty()) chooseFile();
  const QString file = platform::GetSetting(app, kStoreSection, kStoreKey, QString());
  if (file.isEmpty()) return;
  // appendTo returns an empty string on success and the reason otherwise.
  const QString failure = log_.appendTo(file);
  if (failure.isEmpty()) {
    emit status(Tr(5225).arg(file));
    return;
  }
  emit status(failure);
  // ShowMessage takes text in the language's code page, so the caption and the failure are
  // converted to that charset first.
  const int charset = Language().charset();
  ShowMessage(ToCodePage(Tr(300), charset), ToCodePage(failure, charset));
}

// The menu is built afresh on each request and exec blocks until it closes; the position arrives
// in viewport coordinates, hence the mapping through the viewport.
void SessionLogView::showMenu(const QPoint &at) {
  QMenu menu(this);
  menu.addAction(Tr(5213), this, &SessionLogView::copySelection);
  menu.addAction(Tr(5223), this, &SessionLogView::copyAll);
  menu.addSeparator();
  QAction *hex = menu.addAction(Tr(5212));
  hex->setCheckable(true);
  hex->setChecked(log_.hex());
  connect(hex, &QAction::toggled, this, &SessionLogView::setHex);
  menu.addSeparator();
  menu.addAction(Tr(5215), this, &SessionLogView::appendToFile);
  menu.addAction(Tr(5224), this, &SessionLogView::chooseFile);
  menu.addSeparator();
  menu.addAction(Tr(5214), &log_, &SessionLog::clear);
  menu.exec(view_->viewport()->mapToGlobal(at));
}

}  // namespace vastrel
