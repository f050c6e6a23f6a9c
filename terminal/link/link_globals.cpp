#include "link/link_globals.h"

#include "link/event_wait.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>

namespace links {

namespace {
TextLookup &lookupSlot() {
  static TextLookup lookup;
  return lookup;
}
MessageSink &sinkSlot() {
  static MessageSink sink;
  return sink;
}
}  // namespace

namespace {
SendProgress &progressSlot() {
  static SendProgress progress;
  return progress;
}
}  // namespace

void setSendProgress(SendProgress progress) { progressSlot() = std::move(progress); }

void reportSendProgress(qint64 sent, qint64 total) {
  if (progressSlot()) progressSlot()(sent, total);
}

bool SendFileInPieces(const QString &fileName, qint64 pieceSize, QString &pendingError,
                      const SendPiece &sendPiece) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    reportError(400, {}, 0, file.errorString() + QStringLiteral(": ") + fileName);
    return false;
  }
  while (!file.atEnd()) {
    const qint64 offset = file.pos();
    const QByteArray piece = file.read(pieceSize);
    if (piece.isEmpty()) {
      pendingError = file.errorString();
      break;
    }
    if (!sendPiece(piece, offset) || waitFlags().StopToSendGlobal) break;
  }
  return true;
}

void setTextLookup(TextLookup lookup) { lookupSlot() = std::move(lookup); }

QString languageText(int textNumber) {
  if (lookupSlot()) return lookupSlot()(textNumber);
  return QStringLiteral("??") + QString::number(textNumber);
}

void setMessageSink(MessageSink sink) { sinkSlot() = std::move(sink); }

void showMessage(const QString &line1, const QString &line2) {
  if (sinkSlot()) {
    sinkSlot()(line1, line2);
    return;
  }
  std::fprintf(stderr, "%s\n%s\n", line1.toLocal8Bit().constData(), line2.toLocal8Bit().constData());
}

void showTexts(int text1, int text2) { showMessage(languageText(text1), languageText(text2)); }

void showTextAndDetail(int text1, const QString &detail) { showMessage(languageText(text1), detail); }

void reportError(int textNumber, const QString &detail, int detailTextNumber, const QString &description) {
  if (textNumber >= 32000) return;
  const bool hasDetail = !detail.isEmpty();
  if (detailTextNumber != 0 && hasDetail)
    showMessage(languageText(textNumber), languageText(detailTextNumber) + ":" + detail);
  else if (detailTextNumber != 0)
    showMessage(languageText(textNumber), languageText(detailTextNumber));
  else if (hasDetail)
    showMessage(languageText(kTextError), languageText(textNumber) + ":" + detail);
  else
    showMessage(languageText(kTextError), languageText(textNumber) + " (" + description + ")");
}

WaitFlags &waitFlags() {
  static WaitFlags flags;
  return flags;
}

void setGlobWaitClicked(bool on) {
  waitFlags().GlobWaitClicked = on;
  EventWait::wake();
}

void setCancelFlag(bool on) {
  waitFlags().theCancelFlag = on;
  EventWait::wake();
}

void setStopToSend(bool on) {
  waitFlags().StopToSendGlobal = on;
  EventWait::wake();
}

bool WaitCancelled() { return waitFlags().theCancelFlag; }

}  // namespace links
