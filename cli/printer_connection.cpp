#include "printer_connection.h"

#include "link/comm_serial.h"
#include "link/event_wait.h"
#include "link/reply_end.h"
#include "platform/serial.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>

namespace ziva_cli {

namespace {

using links::EventWait;

// A reply larger than this is not a reply.
constexpr qsizetype kMaxReply = 16 * 1024 * 1024;
// Bytes waiting in the socket's own queue before a send waits for them.
constexpr qint64 kSendWindow = 256 * 1024;
constexpr int kSerialPiece = 4096;
constexpr int kLongestSleepMs = 1000;
constexpr int kCloseGraceMs = 1000;

int sleepFor(qint64 remainingMs)
{
    return static_cast<int>(std::clamp<qint64>(remainingMs, 0, kLongestSleepMs));
}

}  // namespace

QString LinkTarget::address() const
{
    return kind == Kind::Tcp ? host + QLatin1Char(':') + QString::number(port) : device;
}

void ReplyLines::feed(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c != '\n') {
            // A line that never ends is kept to a bound, not without end.
            if (line_.size() < 4096)
                line_.append(c);
            continue;
        }
        if (line_.endsWith('\r'))
            line_.chop(1);
        if (line_ == "OK") {
            ++acks_;
        } else if (!line_.isEmpty()) {
            if (others_.size() >= kKept) {
                others_.removeFirst();
                ++dropped_;
            }
            others_.append(links::bytesToText(line_));
        }
        line_.clear();
    }
}

struct PrinterConnection::Impl {
    LinkTarget target;
    QTcpSocket *socket = nullptr;
    platform::HANDLE serial = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    bool serialGone = false;
    // Received and not yet taken by an exchange.
    QByteArray inbox;
    ReplyLines lines;
    qint64 handedOn = 0;
    QString failure;
    bool exchanging = false;

    qint64 timeoutMs() const { return qint64(target.general.iTimeOutInSeconds) * 1000; }

    bool isOpen() const
    {
        if (socket)
            return socket->state() == QAbstractSocket::ConnectedState;
        return serial != 0 && !serialGone;
    }

    void readSerial()
    {
        char buffer[kSerialPiece];
        for (;;) {
            platform::DWORD got = 0;
            const platform::BOOL ok =
                platform::ReadFile(serial, buffer, sizeof buffer, &got, nullptr);
            if (!ok) {
                const auto error = platform::GetLastError();
                if (error == platform::ERROR_DEVICE_REMOVED ||
                    error == platform::ERROR_INVALID_HANDLE) {
                    serialGone = true;
                    if (failure.isEmpty())
                        failure = QStringLiteral("%1: %2").arg(
                            target.device, QString::fromStdString(platform::describeError(error)));
                    if (notifier)
                        notifier->setEnabled(false);
                }
                break;
            }
            if (got == 0)
                break;
            inbox.append(buffer, got);
        }
    }

    // Moves what has arrived into the inbox; the event loop ran before.
    void collect()
    {
        if (socket && socket->bytesAvailable() > 0)
            inbox += socket->readAll();
        else if (serial && !serialGone)
            readSerial();
    }

    // Feeds what arrived outside an exchange to the reply lines; during an
    // exchange it stays in the inbox, as the exchange's reply.
    void takeUnasked()
    {
        collect();
        if (exchanging)
            return;
        if (!inbox.isEmpty()) {
            lines.feed(inbox);
            inbox.clear();
        }
    }

    QString openTcp()
    {
        socket = new QTcpSocket;
        links::wakeOn(socket, &QTcpSocket::readyRead);
        links::wakeOn(socket, &QTcpSocket::bytesWritten);
        links::wakeOn(socket, &QTcpSocket::stateChanged);
        links::wakeOn(socket, &QTcpSocket::errorOccurred);
        socket->connectToHost(target.host, target.port);
        QElapsedTimer clock;
        clock.start();
        while (socket->state() != QAbstractSocket::ConnectedState) {
            if (socket->state() == QAbstractSocket::UnconnectedState)
                return QStringLiteral("cannot connect to %1: %2")
                    .arg(target.address(), socket->errorString());
            if (clock.elapsed() >= timeoutMs())
                return QStringLiteral("cannot connect to %1: no answer within %2 s")
                    .arg(target.address())
                    .arg(target.general.iTimeOutInSeconds);
            EventWait::sleep(sleepFor(timeoutMs() - clock.elapsed()));
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return {};
    }

    QString openSerial()
    {
        using namespace platform;
        const QByteArray device = target.device.toLocal8Bit();
        const HANDLE h = CreateFileA(device.constData(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
        if (h == INVALID_HANDLE_VALUE)
            return QStringLiteral("cannot open %1: %2")
                .arg(target.device, QString::fromStdString(describeError(GetLastError())));
        auto failed = [&](const char *step) {
            const QString why = QString::fromStdString(describeError(GetLastError()));
            CloseHandle(h);
            return QStringLiteral("cannot set up %1 (%2): %3")
                .arg(target.device, QString::fromLatin1(step), why);
        };
        if (!SetupComm(h, 65536, 65536))
            return failed("SetupComm");
        DCB dcb;
        if (!GetCommState(h, &dcb))
            return failed("GetCommState");
        links::Serial_PrepareDCB(dcb, target.serial, target.general);
        if (!SetCommState(h, &dcb))
            return failed("SetCommState");
        COMMTIMEOUTS t;
        t.ReadIntervalTimeout = 1;
        t.ReadTotalTimeoutConstant = 1;
        t.WriteTotalTimeoutConstant = 5000;
        if (!SetCommTimeouts(h, &t))
            return failed("SetCommTimeouts");
        // A pseudo-terminal has no modem lines; the layer takes that as done.
        EscapeCommFunction(h, SETDTR);
        EscapeCommFunction(h, SETRTS);
        // A late reply to an earlier command must not pass for the next one's.
        PurgeComm(h, PURGE_RXCLEAR | PURGE_RXABORT);
        serial = h;
        const int fd = serialDescriptor(h);
        if (fd >= 0) {
            notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            links::wakeOn(notifier.get(), &QSocketNotifier::activated);
        }
        return {};
    }

    qint64 queuedInSystem() const
    {
        int queued = 0;
        if (socket) {
            const qintptr fd = socket->socketDescriptor();
            if (fd >= 0 && ::ioctl(static_cast<int>(fd), SIOCOUTQ, &queued) == 0)
                return queued;
        } else if (serial) {
            const int fd = platform::serialDescriptor(serial);
            if (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &queued) == 0)
                return queued;
        }
        return 0;
    }

    qint64 notDelivered() const
    {
        const qint64 own = socket ? socket->bytesToWrite() : 0;
        return own + queuedInSystem();
    }

    bool writeSerial(const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const auto piece = static_cast<platform::DWORD>(
                std::min<qsizetype>(kSerialPiece, bytes.size() - at));
            platform::DWORD written = 0;
            const bool ok = platform::WriteFile(serial, bytes.constData() + at, piece, &written,
                                                nullptr);
            handedOn += written;
            at += written;
            if (!ok || written < piece) {
                const auto error = platform::GetLastError();
                failure = QStringLiteral("%1 stopped taking data after %2 bytes: %3")
                              .arg(target.device)
                              .arg(handedOn)
                              .arg(QString::fromStdString(platform::describeError(
                                  error ? error : platform::ERROR_SEM_TIMEOUT)));
                return false;
            }
            // The printer's replies are read while the bytes go out.
            EventWait::processEvents();
            takeUnasked();
        }
        return true;
    }

    bool writeTcp(const QByteArray &bytes)
    {
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        qint64 lastQueued = socket->bytesToWrite();
        // Wait for room rather than piling the whole file into memory.
        while (socket->bytesToWrite() > kSendWindow) {
            if (!isOpen())
                return peerGone();
            if (socket->bytesToWrite() != lastQueued) {
                lastQueued = socket->bytesToWrite();
                sinceProgress.restart();
            } else if (sinceProgress.elapsed() >= timeoutMs()) {
                return stalled();
            }
            EventWait::sleep(sleepFor(timeoutMs() - sinceProgress.elapsed()));
            takeUnasked();
        }
        if (!isOpen())
            return peerGone();
        if (socket->write(bytes) != bytes.size()) {
            failure = QStringLiteral("%1: %2").arg(target.address(), socket->errorString());
            return false;
        }
        handedOn += bytes.size();
        EventWait::processEvents();
        takeUnasked();
        return true;
    }

    bool peerGone()
    {
        failure = QStringLiteral("%1 closed the connection").arg(target.address());
        return false;
    }

    bool stalled()
    {
        failure = QStringLiteral("%1 took no data for %2 s")
                      .arg(target.address())
                      .arg(target.general.iTimeOutInSeconds);
        return false;
    }

    bool flush()
    {
        if (serial) {
            if (!serialGone)
                ::tcdrain(platform::serialDescriptor(serial));
            return !serialGone;
        }
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        qint64 last = notDelivered();
        while (last > 0) {
            if (!isOpen())
                return peerGone();
            if (sinceProgress.elapsed() >= timeoutMs())
                return stalled();
            EventWait::sleep(socket->bytesToWrite() > 0 ? sleepFor(timeoutMs()) : 10);
            takeUnasked();
            const qint64 now = notDelivered();
            if (now != last)
                sinceProgress.restart();
            last = now;
        }
        return true;
    }
};

PrinterConnection::PrinterConnection(const LinkTarget &target) : d_(std::make_unique<Impl>())
{
    d_->target = target;
}

PrinterConnection::~PrinterConnection() { close(0); }

QString PrinterConnection::address() const { return d_->target.address(); }

QString PrinterConnection::open()
{
    const QString error =
        d_->target.kind == LinkTarget::Kind::Tcp ? d_->openTcp() : d_->openSerial();
    if (!error.isEmpty()) {
        delete d_->socket;
        d_->socket = nullptr;
    }
    return error;
}

Reply PrinterConnection::exchange(const QByteArray &command)
{
    Impl &d = *d_;
    Reply reply;
    d.takeUnasked();
    d.exchanging = true;
    const struct Done {
        Impl &d;
        ~Done() { d.exchanging = false; }
    } done{d};
    if (!command.isEmpty() && !send(command)) {
        reply.end = ReplyEnd::Failed;
        reply.failure = d.failure;
        return reply;
    }
    links::ReplyEndWatch watch;
    QString text;  // one character per byte, for the reply-end test
    QElapsedTimer sinceData;
    sinceData.start();
    for (;;) {
        d.collect();
        if (!d.inbox.isEmpty()) {
            reply.bytes += d.inbox;
            text += links::bytesToText(d.inbox);
            d.inbox.clear();
            sinceData.restart();
            if (watch.isComplete(text, links::kReplyOkLf))
                return reply;
            if (reply.bytes.size() > kMaxReply) {
                reply.end = ReplyEnd::Failed;
                reply.failure = QStringLiteral("%1 sent a reply of more than %2 bytes")
                                    .arg(address())
                                    .arg(kMaxReply);
                return reply;
            }
            continue;
        }
        if (!d.isOpen()) {
            reply.end = ReplyEnd::PeerClosed;
            reply.failure = d.failure.isEmpty()
                                ? QStringLiteral("%1 closed the connection").arg(address())
                                : d.failure;
            return reply;
        }
        if (sinceData.elapsed() >= d.timeoutMs()) {
            reply.end = ReplyEnd::TimedOut;
            reply.failure = QStringLiteral("no complete reply from %1 within %2 s")
                                .arg(address())
                                .arg(d.target.general.iTimeOutInSeconds);
            return reply;
        }
        EventWait::sleep(sleepFor(d.timeoutMs() - sinceData.elapsed()));
    }
}

bool PrinterConnection::send(const QByteArray &bytes)
{
    if (!d_->isOpen()) {
        if (d_->failure.isEmpty())
            d_->failure = QStringLiteral("%1 is not open").arg(address());
        return false;
    }
    return d_->socket ? d_->writeTcp(bytes) : d_->writeSerial(bytes);
}

bool PrinterConnection::flush() { return d_->flush(); }

qint64 PrinterConnection::handedOn() const { return d_->handedOn; }

qint64 PrinterConnection::delivered()
{
    return std::max<qint64>(0, d_->handedOn - d_->notDelivered());
}

const ReplyLines &PrinterConnection::replies() const { return d_->lines; }

QString PrinterConnection::failure() const { return d_->failure; }

void PrinterConnection::settle(qint64 expectedAcks)
{
    Impl &d = *d_;
    const qint64 graceMs = std::min<qint64>(kCloseGraceMs, d.timeoutMs());
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        const qint64 before = d.lines.acknowledged() + d.lines.otherReplies().size() + d.lines.droppedReplies();
        d.takeUnasked();
        if (d.lines.acknowledged() + d.lines.otherReplies().size() + d.lines.droppedReplies() != before)
            quiet.restart();
        if (expectedAcks >= 0 && d.lines.acknowledged() >= expectedAcks)
            return;
        if (!d.isOpen() || quiet.elapsed() >= graceMs)
            return;
        EventWait::sleep(sleepFor(graceMs - quiet.elapsed()));
    }
}

void PrinterConnection::close(qint64 expectedAcks)
{
    Impl &d = *d_;
    if (!d.socket && !d.serial)
        return;
    if (d.isOpen()) {
        d.flush();
        settle(expectedAcks);
    }
    if (d.socket) {
        d.socket->disconnectFromHost();
        if (d.socket->state() != QAbstractSocket::UnconnectedState)
            d.socket->waitForDisconnected(kCloseGraceMs);
        d.takeUnasked();
        delete d.socket;
        d.socket = nullptr;
    }
    if (d.serial) {
        d.notifier.reset();
        platform::EscapeCommFunction(d.serial, platform::CLRDTR);
        platform::EscapeCommFunction(d.serial, platform::CLRRTS);
        platform::CloseHandle(d.serial);
        d.serial = 0;
    }
}

}  // namespace ziva_cli
