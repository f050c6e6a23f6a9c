#include "files/graphic_send.h"

#include <QFile>

#include "files/command_text.h"
#include "files/file_library.h"
#include "settings/printer_models.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"

namespace vastrel::files {

GraphicName PrinterGraphicName(const QString &typed) {
  GraphicName out;
  const QString name = typed.trimmed();
  if (name.isEmpty())
    out.problem = 4166;
  else if (name.size() > kGraphicNameLength)
    out.problem = 4167;
  for (const QChar c : name)
    if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(' '))))
      out.problem = 4168;
  if (out.ok()) out.padded = name.leftJustified(kGraphicNameLength, QLatin1Char(' '));
  return out;
}

Generation GenerationOf(const QString &deviceName) {
  return ToCodePage(deviceName) == ModelIdentifier("9174") ? Generation::Old : Generation::New;
}

GraphicOutcome SendGraphic(const QString &bitmap, const GraphicName &name, Generation generation,
                           SendEnvironment &env) {
  if (!name.ok()) return GraphicOutcome::NotConverted;
  const auto version = generation == Generation::Old ? env.library->versionOld() : env.library->versionNew();
  const QString temp = JoinFolder(env.programFolder, QString::fromLatin1(kTempGraphicFile));
  std::optional<int16_t> converted;
  if (version) converted = env.library->convertBitmap(bitmap, temp, *version);
  if (!converted || *converted != 1) {
    QFile::remove(temp);
    return GraphicOutcome::NotConverted;
  }
  // The raster is known to be readable whole before its header goes: a
  // header alone would have the printer take the next commands as raster.
  QByteArray raster;
  QString error;
  if (!ReadBytes(temp, raster, &error)) {
    QFile::remove(temp);
    ShowMessage(ToCodePage(QStringLiteral("Nothing of this command was sent: ") + temp), ToCodePage(error));
    return GraphicOutcome::NotConverted;
  }
  ClearStopToSend();
  if (!env.link->open()) {
    QFile::remove(temp);
    return GraphicOutcome::NotOpened;
  }
  // Start code, network number behind it, both middle codes, the G form
  // that stores the graphic in the printer (a bare "V" is a format's
  // field), no end code: the converted file's own header and raster follow.
  const FrameCodes &f = env.codes;
  QString header = TranslateTokens(f.before1);
  if (!f.before1.isEmpty()) header += f.networkNumber;
  header += TranslateTokens(f.middle1 + f.middle2) + QLatin1String("GV") + name.padded;
  const bool sent = env.link->sendString(header) && env.link->sendFile(temp, env.progress);
  const bool stopped = StopToSendRequested();
  if (stopped)
    env.link->abandon();
  else
    env.link->close();
  QFile::remove(temp);
  if (stopped) return GraphicOutcome::Stopped;
  return sent ? GraphicOutcome::Sent : GraphicOutcome::LinkFailed;
}

}  // namespace vastrel::files
