// What the command-file senders need from a printer link, so that they can
// be driven against the link front or against a link that records writes.
#pragma once

#include <QString>

#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace vastrel {
class CGen;
}

namespace vastrel::files {

// Bytes of a file written so far, of its size.
using Progress = std::function<void(qint64 sent, qint64 total)>;

class FileLink {
public:
    virtual ~FileLink() = default;
    virtual bool open() = 0;
    // False when the text did not go out (the link has said why).
    virtual bool sendString(const QString &text) = 0;
    // False when the file did not go out whole and no stop was asked for.
    virtual bool sendFile(const QString &path, const Progress &progress) = 0;
    virtual void close() = 0;
};

// The link front with the current settings: AllDevices_Prepare and
// AllDevices_Open with the given objects, then AllDevices_SendString,
// AllDevices_SendFile and AllDevices_Close.
class LinkFrontFileLink final : public FileLink {
public:
    explicit LinkFrontFileLink(CGen &settings);
    bool open() override;
    bool sendString(const QString &text) override;
    bool sendFile(const QString &path, const Progress &progress) override;
    void close() override;

private:
    CGen &settings_;
};

// The operator's stop of a file send. The serial link raises the same flag
// when it ends a file, so the operator's own request is kept apart and the
// flag is put back after each file.
void RequestStopToSend();
void ClearStopToSend();
bool StopToSendRequested();

}  // namespace vastrel::files
