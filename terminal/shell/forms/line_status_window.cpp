/*
 * Shows one table row per printer of the line and redraws a row each time the LinePoller signals
 * it changed; the poller runs only while the window is visible. The operator's controls feed back
 * into the poller: the interval spin box sets and stores the poll interval, "poll now" and "all
 * seen" drive it directly, and moving to a row marks it seen. A double-click or Enter on a row
 * emits printerChosen with that row's printer number. The last cycle's figures and the pause state
 * are kept in fields so applyCaptions can redraw the cycle line in a new language.
 */
#include "shell/forms/line_status_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <user_store.h>

#include "shell/code_page.h"
#include "shell/language_texts.h"
#include "shell/printer_errors.h"

namespace vastrel {

namespace {

enum Text {
  kTextTitle = 5300,
  kTextNumber = 5302,
  kTextName = 5303,
  kTextStatus = 5304,
  kTextNewErrors = 5305,
  kTextLastReply = 5306,
  kTextNoReply = 5307,
  kTextInterval = 5308,
  kTextSeconds = 5309,
  kTextLogPolls = 5310,
  kTextPollNow = 5311,
  kTextAllSeen = 5312,
  kTextCycle = 5313,
  kTextPaused = 5314,
  kTextNotPolled = 5315,
  kTextListNotRead = 5316,
  kTextChanged = 5317,
  kTextThePrinter = 5318,
  kTextListFullOfOne = 5319,
};

constexpr const char *kStoreSection = "LineStatus";
// The library's code of a reply no key word names.
constexpr int16_t kStatusNotRecognised = 6117;

// Error numbers described in the printer error language matching the current language section,
// then converted from the language's code page.
QString errorWords(const std::vector<int> &numbers) {
  return FromCodePage(DescribeErrors(numbers, PrinterErrorLanguageOf(Language().section())),
                      Language().charset());
}

// Every cell of a row takes the colour of the row's severity.
QColor background(PollSeverity s) {
  switch (s) {
    case PollSeverity::Fine: return QColor(0xe3, 0xf4, 0xe1);
    case PollSeverity::Warning: return QColor(0xfc, 0xef, 0xc7);
    case PollSeverity::Error: return QColor(0xf8, 0xd0, 0xcc);
    case PollSeverity::NoReply: return QColor(0xdd, 0xdd, 0xdd);
  }
  return {};
}

}  // namespace

LineStatusWindow::LineStatusWindow(links::LinkSession &session, LinePoller::Framer framer,
                                   LinePoller::Classifier classifier, QWidget *parent)
    : QWidget(parent, Qt::Window),
      poller_(new LinePoller(session, std::move(framer), std::move(classifier), this)) {
  setObjectName(QStringLiteral("LineStatusWindow"));
  // The table starts with no rows; setPrinters sizes it.
  table_ = new QTableWidget(0, ColumnCount, this);
  table_->setObjectName(QStringLiteral("LineStatusTable"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(false);
  // Only the errors column stretches; showRow sizes the other columns to their contents.
  table_->horizontalHeader()->setSectionResizeMode(ColErrors, QHeaderView::Stretch);
  table_->setWordWrap(false);
  table_->setTabKeyNavigation(false);
  // Lets eventFilter turn Return or Enter on the table into choosing the current row.
  table_->installEventFilter(this);

  intervalLabel_ = new QLabel(this);
  interval_ = new QSpinBox(this);
  interval_->setObjectName(QStringLiteral("PollInterval"));
  interval_->setRange(1, 3600);
  // The operator's interval is kept; the log check box is not, so the
  // session log stays the operator's own unless asked each time.
  const int stored = platform::GetSetting(platform::applicationTitle(), QString::fromLatin1(kStoreSection),
                                          QStringLiteral("PollSeconds"))
                         .toInt();
  // A stored value outside the spin box range, such as 0 from a text that is no number, falls back
  // to the poller's default.
  interval_->setValue(stored >= 1 && stored <= 3600 ? stored : LinePoller::kDefaultIntervalSeconds);
  // The valueChanged connection is made further down, so setValue above reaches no slot: the
  // poller is told here, and the loaded value is not saved back.
  poller_->setIntervalSeconds(interval_->value());
  intervalLabel_->setBuddy(interval_);
  logPolls_ = new QCheckBox(this);
  logPolls_->setObjectName(QStringLiteral("LogPolls"));
  pollNow_ = new QPushButton(this);
  pollNow_->setObjectName(QStringLiteral("PollNow"));
  pollNow_->setAutoDefault(false);
  allSeen_ = new QPushButton(this);
  allSeen_->setObjectName(QStringLiteral("AllSeen"));
  allSeen_->setAutoDefault(false);
  cycle_ = new QLabel(this);
  cycle_->setObjectName(QStringLiteral("CycleText"));

  auto *controls = new QHBoxLayout;
  controls->addWidget(intervalLabel_);
  controls->addWidget(interval_);
  controls->addSpacing(12);
  controls->addWidget(logPolls_);
  controls->addStretch(1);
  controls->addWidget(pollNow_);
  controls->addWidget(allSeen_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(table_, 1);
  layout->addWidget(cycle_);
  setTabOrder(table_, interval_);
  setTabOrder(interval_, logPolls_);
  setTabOrder(logPolls_, pollNow_);
  setTabOrder(pollNow_, allSeen_);

  // Each change is passed to the poller and saved at once.
  connect(interval_, &QSpinBox::valueChanged, this, [this](int seconds) {
    poller_->setIntervalSeconds(seconds);
    platform::SaveSetting(platform::applicationTitle(), QString::fromLatin1(kStoreSection),
                          QStringLiteral("PollSeconds"), QString::number(seconds));
  });
  connect(pollNow_, &QPushButton::clicked, poller_, &LinePoller::pollNow);
  connect(allSeen_, &QPushButton::clicked, this, [this] {
    for (int row = 0; row < table_->rowCount(); ++row) poller_->markSeen(row);
  });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
  // The row the operator moves to is the row they look at.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { poller_->markSeen(row); });
  connect(poller_, &LinePoller::rowChanged, this, &LineStatusWindow::showRow);
  // The counts are kept so applyCaptions can show the same cycle again in another language.
  connect(poller_, &LinePoller::cycleEnded, this, [this](int printers, int replied, qint64 ms) {
    cyclePrinters_ = printers;
    cycleReplied_ = replied;
    cycleMs_ = ms;
    showCycle();
  });
  connect(poller_, &LinePoller::paused, this, [this](bool waiting) {
    paused_ = waiting;
    showCycle();
  });
  connect(poller_, &LinePoller::exchanged, this, [this](const LogEntry &entry) {
    // The poller's exchanges reach the session log only while the box is checked; the others are
    // dropped here.
    if (logPolls_->isChecked()) emit pollLogged(entry);
  });
  applyCaptions();
  resize(760, 360);
}

// The table takes its row count from the poller's rows, not from the vector passed in, and then
// draws each row.
void LineStatusWindow::setPrinters(std::vector<LinePrinter> printers) {
  poller_->setPrinters(std::move(printers));
  table_->setRowCount(int(poller_->rows().size()));
  for (int row = 0; row < table_->rowCount(); ++row) showRow(row);
}

void LineStatusWindow::applyCaptions() {
  setWindowTitle(Tr(kTextTitle));
  table_->setHorizontalHeaderLabels(
      {Tr(kTextNumber), Tr(kTextName), Tr(kTextStatus), Tr(kTextNewErrors), Tr(kTextLastReply)});
  intervalLabel_->setText(Tr(kTextInterval));
  interval_->setSuffix(QLatin1Char(' ') + Tr(kTextSeconds));
  logPolls_->setText(Tr(kTextLogPolls));
  pollNow_->setText(Tr(kTextPollNow));
  allSeen_->setText(Tr(kTextAllSeen));
  // Rows are redrawn because their status and error cells hold language texts.
  for (int row = 0; row < table_->rowCount(); ++row) showRow(row);
  showCycle();
}

void LineStatusWindow::showRow(int index) {
  // Ignores indices that the poller or the table lacks, such as a rowChanged for a row the table
  // has not been sized for yet.
  if (index < 0 || size_t(index) >= poller_->rows().size() || index >= table_->rowCount()) return;
  const LineRow &row = poller_->rows()[size_t(index)];
  auto cell = [&](int column, const QString &text) {
    QTableWidgetItem *item = table_->item(index, column);
    if (!item) {
      item = new QTableWidgetItem;
      table_->setItem(index, column, item);
    }
    item->setText(text);
    item->setToolTip(text);
    item->setBackground(background(row.severity()));
    QFont font = item->font();
    font.setBold(row.changed);
    item->setFont(font);
    return item;
  };
  // A number of 0 or less stands for the printer of the settings and shows no number; others are
  // padded to two digits: 7 gives "07", 123 stays "123".
  const QString number = row.printer.number > 0
                             ? QString::number(row.printer.number).rightJustified(2, QLatin1Char('0'))
                             : QString();
  // A changed row gets a dot before its number, and its tooltip, set on the returned item, becomes
  // the "changed" text instead of the number.
  cell(ColNumber, (row.changed ? QStringLiteral("\u25cf ") : QString()) + number)
      ->setToolTip(row.changed ? Tr(kTextChanged) : number);
  cell(ColName, row.printer.number > 0 ? row.printer.name : Tr(kTextThePrinter));
  QString status, errors, time;
  // Three cases: never polled, polled with no reply (the failure text goes to the errors column),
  // or replied.
  if (!row.last) {
    status = Tr(kTextNotPolled);
  } else if (!row.last->replied) {
    status = Tr(kTextNoReply);
    errors = row.last->failure;
  } else {
    // A missing status, or one with no text number, shows the text of kStatusNotRecognised.
    const int text = row.last->status ? StatusTextNumber(*row.last->status) : 0;
    status = Tr(text ? text : StatusTextNumber(kStatusNotRecognised));
    // The errors column reads either "list not read", or the last number of the list when the
    // added errors are unknown (0 for an empty list), or the described added numbers, where an
    // empty list is described as the single number 0.
    if (!row.last->errors)
      errors = Tr(kTextListNotRead);
    else if (!row.addedKnown)
      errors = Tr(kTextListFullOfOne).arg(row.last->errors->empty() ? 0 : row.last->errors->back());
    else
      errors = errorWords(row.added.empty() ? std::vector<int>{0} : row.added);
  }
  // "no reply" keeps the time of the last reply there was.
  if (row.lastReply.isValid()) time = row.lastReply.toString(QStringLiteral("HH:mm:ss"));
  cell(ColStatus, status);
  cell(ColErrors, errors);
  cell(ColTime, time);
  // A marked row is bold: the short columns grow with it, the errors take the rest.
  for (int column : {ColNumber, ColName, ColStatus, ColTime}) table_->resizeColumnToContents(column);
}

void LineStatusWindow::showCycle() {
  QString text;
  // cyclePrinters_ starts at -1, so the line stays empty until the first cycle ends; 4 printers, 3
  // replies and 2500 ms give the arguments 4, 3 and "2.5".
  if (cyclePrinters_ >= 0)
    text = Tr(kTextCycle).arg(cyclePrinters_).arg(cycleReplied_).arg(double(cycleMs_) / 1000.0, 0, 'f', 1);
  // The pause text goes first, joined to any cycle text by " - ".
  if (paused_) text = Tr(kTextPaused) + (text.isEmpty() ? QString() : QStringLiteral(" - ") + text);
  cycle_->setText(text);
}

void LineStatusWindow::choose(int row) {
  // currentRow() is -1 when no row is current, so Enter on an empty table returns here.
  if (row < 0 || size_t(row) >= poller_->rows().size()) return;
  poller_->markSeen(row);
  // The row is marked seen before the number goes out.
  emit printerChosen(poller_->rows()[size_t(row)].printer.number);
}

void LineStatusWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Polling runs only while the window is shown; hideEvent stops it.
  poller_->start();
  table_->setFocus();
}

void LineStatusWindow::hideEvent(QHideEvent *event) {
  poller_->stop();
  QWidget::hideEvent(event);
}

void LineStatusWindow::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    // close() hides the window, which stops the poller through hideEvent.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool LineStatusWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Return and Enter are consumed so the table does not act on them as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      choose(table_->currentRow());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vastrel
