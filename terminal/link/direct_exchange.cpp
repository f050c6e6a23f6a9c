/*
 * Runs one-shot exchanges that open, send, optionally wait for the reply and close within a single
 * call. The serial path opens its own Win32 handle and reads through collectSerialReply into
 * Serial_Reply. The TCP/IP path hands the window's control to the TCP/IP module, so that module's
 * handlers fill the shared reception buffers. Every view callback is optional, because call and
 * callWith skip empty ones.
 */
#include "link/direct_exchange.h"

#include "link/comm_serial.h"
#include "link/comm_tcpip.h"
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/reply_end.h"

#include <QElapsedTimer>

#include <algorithm>

namespace links {

namespace {

using namespace platform;

void call(const std::function<void()> &f)
{
    if (f)
        f();
}

void callWith(const std::function<void(int)> &f, int value)
{
    if (f)
        f(value);
}

// Shows text 1812 with the failing call's name, turns the wait off and closes the handle, so a
// caller that sees false must not close it again.
bool stepFailed(HANDLE h, const char *name, const DirectExchangeView &view)
{
    showTextAndDetail(1812, QString::fromLatin1(name));
    call(view.waitOff);
    CloseHandle(h);
    return false;
}

bool configure(HANDLE h, const ClassSerialHigh &serial, const ClassGeneralComm &general,
               const DirectExchangeView &view)
{
    // Both driver queues are asked for 65536 bytes.
    if (!SetupComm(h, 65536, 65536))
        return stepFailed(h, "SetupComm", view);
    DCB dcb;
    if (!GetCommState(h, &dcb))
        return stepFailed(h, "GetCommState", view);
    // The port's current state is read first, so Serial_PrepareDCB starts from the driver's
    // values.
    Serial_PrepareDCB(dcb, serial, general);
    if (!SetCommState(h, &dcb))
        return stepFailed(h, "SetCommState", view);
    COMMTIMEOUTS t;
    // Short read timeouts make each read return quickly with what is there; writes get a 5000 ms
    // constant timeout.
    t.ReadIntervalTimeout = 1;
    t.ReadTotalTimeoutConstant = 1;
    t.WriteTotalTimeoutConstant = 5000;
    if (!SetCommTimeouts(h, &t))
        return stepFailed(h, "SetCommTimeouts", view);
    // DTR and RTS are raised for the exchange and lowered again at its end.
    EscapeCommFunction(h, SETDTR);
    EscapeCommFunction(h, SETRTS);
    return true;
}

}  // namespace

void DirectSerialExchange(const QString &command, const ClassSerialHigh &serial,
                          const ClassGeneralComm &general, bool waitForReply,
                          const DirectExchangeView &view)
{
    // Share mode 0 opens the port exclusively, so the open fails while another handle holds it.
    const HANDLE h = CreateFileA(Serial_PortName(serial.NumPort).toLatin1().constData(),
                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, 0);
    if (h == INVALID_HANDLE_VALUE) {
        showMessage(languageText(309), languageText(1803) + QStringLiteral(":Port: ") +
                                           QString::number(serial.NumPort));
        call(view.waitOff);
        return;
    }
    if (!configure(h, serial, general, view))
        return;

    callWith(view.waitMessage, 1804);
    const QByteArray bytes = textToBytes(command);
    QString writeError;
    for (qsizetype at = 0; at < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<qsizetype>(kDirectWritePiece, bytes.size() - at));
        DWORD written = 0;
        // A short write counts as a failure; when no error code is set, ERROR_SEM_TIMEOUT is
        // described instead.
        if (!WriteFile(h, bytes.constData() + at, piece, &written, nullptr) || written < piece) {
            writeError = QString::fromStdString(
                describeError(GetLastError() ? GetLastError() : ERROR_SEM_TIMEOUT));
            break;
        }
        at += piece;
    }

    callWith(view.waitMessage, 1805);
    QString &reply = commSerial().Serial_Reply;
    // Cleared before anything else so Serial_Reply never keeps an earlier reply, even after a
    // write error.
    reply.clear();
    if (!writeError.isEmpty()) {
        reportError(1800, {}, 0, writeError);
    } else if (waitForReply) {
        // The stop flag is cleared so that only a click during this wait stops it.
        setGlobWaitClicked(false);
        SerialWait wait;
        wait.handle = h;
        wait.timeoutMs = qint64(general.iTimeOutInSeconds) * 1000;
        ReplyEndWatch watch;
        // The reply ends by the kReplyOkLf rule, which the watch checks against the text received
        // so far.
        wait.isComplete = [&watch](const QString &text) { return watch.isComplete(text, kReplyOkLf); };
        wait.stopped = [] { return waitFlags().GlobWaitClicked; };
        wait.onPiece = view.appendReply;
        collectSerialReply(wait, reply);
    }
    EscapeCommFunction(h, CLRDTR);
    EscapeCommFunction(h, CLRRTS);
    // Pending transfers are aborted before the handle is closed.
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT);
    call(view.waitOff);
    CloseHandle(h);
}

// A negative time counts as 0. An error or closed state ends the wait at once, unlike
// TcpIp_WaitConnected, which retries.
bool WaitTcpIpReady(WinsockControl *control, int seconds)
{
    if (!control)
        return false;
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qint64(std::max(seconds, 0)) * 1000;
    // The connection takes network time, not a count of event-loop turns.
    EventWait::processEvents();
    while (control && control->State() != WinsockControl::sckConnected) {
        const int state = control->State();
        if (state == WinsockControl::sckError || state == WinsockControl::sckClosed ||
            clock.elapsed() >= limit)
            return false;
        // Sleeps at most a second per turn; a socket event wakes it earlier.
        EventWait::sleep(int(std::clamp<qint64>(limit - clock.elapsed(), 0, 1000)));
    }
    return control != nullptr;
}

void DirectTcpIpExchange(const QString &command, WinsockControl *control,
                         const ClassTcpIp &settings, const ClassGeneralComm &general,
                         bool waitForReply, const DirectExchangeView &view)
{
    CommTcpIpState &s = commTcpIp();
    const QString name = QStringLiteral("TcpIp: ") + QString::number(settings.NumPortClient) +
                         ':' + settings.Adress;
    if (!control) {
        reportError(1803, name, 0, {});
        return;
    }
    // The module's handlers collect what this control receives.
    TcpIp_SetClient(control, settings.NumPortClient, settings.Adress, nullptr);
    control->setRemoteHost(settings.Adress);
    control->setRemotePort(settings.NumPortClient);

    const qint64 periodMs = qint64(general.iTimeOutInSeconds) * 1000;
    callWith(view.waitMessage, 1804);
    if (control->State() != WinsockControl::sckConnected) {
        // A control left closing or in error must be closed before it connects again.
        if (control->State() != WinsockControl::sckClosed)
            control->Close();
        if (!control->Connect() || !WaitTcpIpReady(control, general.iTimeOutInSeconds)) {
            showTextAndDetail(1803, name);
            control->Close();
            call(view.waitOff);
            return;
        }
    }
    call(view.clearReply);
    // Drops whatever was left over from before; it uses the stored general timeout, not the
    // general passed in here.
    TcpIp_Flush();
    QString runtimeError;
    if (!control->SendData(textToBytes(command)))
        runtimeError = control->LastErrorDescription();

    callWith(view.waitMessage, 1805);
    QString whole;
    if (runtimeError.isEmpty() && waitForReply) {
        setGlobWaitClicked(false);
        ReplyEndWatch watch;
        QElapsedTimer sinceData;
        sinceData.start();
        bool idle = false;
        while (sinceData.elapsed() < periodMs && !waitFlags().GlobWaitClicked) {
            if (idle)
                EventWait::sleep(int(std::clamp<qint64>(periodMs - sinceData.elapsed(), 0, 1000)));
            else
                EventWait::processEvents();
            if (s.TcpIp_DataArrived) {
                // Each piece is taken, shown and added to whole, then reception is reset so
                // TcpIp_Reply holds only the next piece.
                TcpIp_TakeReception();
                if (view.appendReply)
                    view.appendReply(s.TcpIp_Reply);
                whole += s.TcpIp_Reply;
                const bool complete = watch.isComplete(whole, kReplyOkLf);
                TcpIp_ResetReception();
                // The timeout counts from the last piece: with 10 s, a piece at 3 s allows waiting
                // until 13 s.
                sinceData.restart();
                idle = false;
                if (complete)
                    break;
            } else {
                idle = true;
                // The peer closed and everything it sent is taken.
                if (control->State() != WinsockControl::sckConnected) {
                    showTextAndDetail(1803, name);
                    break;
                }
            }
        }
    }
    callWith(view.showSize, static_cast<int>(whole.size()));
    // After a send error the control is left open; otherwise it is closed unless it already is.
    if (!runtimeError.isEmpty())
        reportError(1800, {}, 0, runtimeError);
    else if (control->State() != WinsockControl::sckClosed)
        control->Close();
    call(view.waitOff);
}

}  // namespace links
