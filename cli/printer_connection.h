// The one place where the command-line tool meets the printer link: open,
// exchange a command with its reply, hand bytes on, wait until they are
// delivered, close without leaving the printer's replies unread. Everything
// else in the tool talks to this class only; it runs the terminal's
// LinkSession and its PrinterLink.
#pragma once

#include "link/class_general_comm.h"
#include "link/class_serial_high.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace ziva_cli {

struct LinkTarget {
  enum class Kind { Tcp, Serial };
  Kind kind = Kind::Tcp;
  QString host;
  quint16 port = 2101;
  QString device;
  // The settings file's COM number, opened as the terminal opens it; 0
  // when the device was named.
  int comPort = 0;
  links::ClassSerialHigh serial;    // speed
  links::ClassGeneralComm general;  // line settings and the reply time-out
  // "host:port" or the device.
  QString address() const;
};

enum class ReplyEnd { Complete, TimedOut, PeerClosed, Failed };

struct Reply {
  QByteArray bytes;
  ReplyEnd end = ReplyEnd::Complete;
  QString failure;  // why it did not complete, naming the link
};

// The printer's "OK" lines and other reply lines since markReplies().
struct ReplyTally {
  qint64 acknowledged = 0;
  QStringList otherReplies;  // one character per byte
  qint64 droppedReplies = 0;
};

class PrinterConnection {
 public:
  explicit PrinterConnection(const LinkTarget &target);
  ~PrinterConnection();
  PrinterConnection(const PrinterConnection &) = delete;
  PrinterConnection &operator=(const PrinterConnection &) = delete;

  QString address() const;
  // Empty when open; otherwise why not.
  QString open();
  // Sends `command` and collects the reply until "OK" and a line feed,
  // the reply time-out after the last data (which completes a reply that
  // has data: printers without "OK" end so), or the printer going away.
  Reply exchange(const QByteArray &command);
  // Hands bytes holding `lines` command lines on; false (see failure())
  // when the link stopped taking them.
  bool send(const QByteArray &bytes, qint64 lines);
  // Waits until every byte handed on has left for the printer.
  bool flush();
  qint64 handedOn() const;
  qint64 delivered();
  // Starts counting the replies that arrive outside exchanges.
  void markReplies();
  ReplyTally replies() const;
  // Listens until `expectedAcks` "OK" lines have come since the mark, the
  // printer has been quiet for the reply time-out (one still answering
  // holds the wait), or has gone.
  enum class Settled { AllAcknowledged, Quiet, PrinterGone, Stopped };
  Settled settle(qint64 expectedAcks);
  // Closes at once after an interrupt, throwing away what waits to leave;
  // returns the most bytes the printer can have received since the open.
  qint64 abandon();
  QString failure() const;
  // Lets the line go once the printer has said what it still had to say.
  void close();

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace ziva_cli
