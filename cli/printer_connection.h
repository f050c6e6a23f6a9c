// The one place where the command-line tool meets the printer link: open,
// exchange a command with its reply, hand bytes on, wait until they are
// delivered, close without leaving the printer's replies unread. Everything
// else in the tool talks to this class only.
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

// Counts the printer's "OK" lines and keeps its other reply lines (bounded),
// one character per byte.
class ReplyLines {
public:
    static constexpr int kKept = 1000;
    void feed(const QByteArray &bytes);
    qint64 acknowledged() const { return acks_; }
    const QStringList &otherReplies() const { return others_; }
    qint64 droppedReplies() const { return dropped_; }

private:
    QByteArray line_;
    qint64 acks_ = 0;
    QStringList others_;
    qint64 dropped_ = 0;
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
    // the reply time-out after the last data, or the printer going away.
    Reply exchange(const QByteArray &command);
    // Hands bytes on; false (see failure()) when the link stopped taking them.
    bool send(const QByteArray &bytes);
    // Waits until every byte handed on has left for the printer.
    bool flush();
    qint64 handedOn() const;
    qint64 delivered();
    // Replies that arrived outside an exchange.
    const ReplyLines &replies() const;
    QString failure() const;
    // Listens until `expectedAcks` "OK" lines have come (when not negative),
    // the printer has been quiet for a short grace, or has gone.
    void settle(qint64 expectedAcks);
    // Flushes, then listens until `expectedAcks` "OK" lines have come (when
    // not negative), the printer has been quiet for a short grace or has
    // gone, and only then lets the line go.
    void close(qint64 expectedAcks = -1);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

}  // namespace ziva_cli
