#include "files/file_link.h"

#include <QFileInfo>

#include "link/comm_all_devices.h"
#include "link/link_globals.h"
#include "settings/cgen.h"

namespace vastrel::files {

namespace {
bool operatorStop = false;
}

void RequestStopToSend()
{
    operatorStop = true;
    links::setStopToSend(true);
}

void ClearStopToSend()
{
    operatorStop = false;
    links::setStopToSend(false);
}

bool StopToSendRequested() { return operatorStop; }

LinkFrontFileLink::LinkFrontFileLink(CGen &settings) : settings_(settings) {}

bool LinkFrontFileLink::open()
{
    CGen *g = &settings_;
    g->ExportToClassComm();
    const auto &tcp = g->cComm.cCommTcpIpPort;
    links::AllDevices_Prepare(&g->cCommGeneral, &g->cComm.cCommSerialPort,
                              static_cast<uint16_t>(tcp.NumPortClient), tcp.Adress,
                              0);
    return links::AllDevices_Open(&g->cComm, &g->cCommGeneral, {}, nullptr, 0);
}

bool LinkFrontFileLink::sendString(const QString &text)
{
    return links::AllDevices_SendString(text);
}

bool LinkFrontFileLink::sendFile(const QString &path, const Progress &progress)
{
    const qint64 size = QFileInfo(path).size();
    qint64 last = 0;
    links::setSendProgress([&last, &progress](qint64 sent, qint64 total) {
        last = sent;
        if (progress)
            progress(sent, total);
    });
    links::AllDevices_SendFile(path);
    links::setSendProgress(nullptr);
    const bool stopped = StopToSendRequested();
    links::setStopToSend(stopped);
    return stopped || last >= size;
}

void LinkFrontFileLink::close() { links::AllDevices_Close(); }

}  // namespace vastrel::files
