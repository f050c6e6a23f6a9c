// The simulator as a virtual printer that keeps what it prints, and as a
// line of numbered printers, driven by the terminal core's link over
// loopback TCP and a pseudo-terminal.
// Before Qt's headers, whose "emit" macro would stand in the printer's way.
#include "preview/pipeline/builtin_font.h"
#include "preview/pipeline/preview_pipeline.h"
#include "protocol/builders.h"

#include "simulator_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// The escape byte that starts each hand-built command below.
const QByteArray kEsc("\x1b");

// The built-in face downloaded under its own name, as a printer holds a font.
QByteArray fontDownload() {
  // The command header carries the face's byte count, and the raw face bytes follow it directly.
  // The name ZELCON is the font that labelFormat's text element asks for.
  const std::string_view face = ziva::preview::builtinFont();
  const auto command =
      ziva::protocol::downloadFont(ziva::protocol::Address{}, "ZELCON", 0, static_cast<int32_t>(face.size()));
  const std::string_view bytes = command.bytes();
  return QByteArray(bytes.data(), qsizetype(bytes.size())) + QByteArray(face.data(), qsizetype(face.size()));
}

// A format with a date element, a counter and a Code 128 barcode.
QByteArray labelFormat(const QByteArray &name) {
  // The {DAY}, {MON} and {LOT} placeholders in the text element must come out as "DATE dd.MM LOT
  // nnnn", as the first test checks.
  return kEsc + "0F" + name + "\r\n" + kEsc + "0EDAY 510\r\n" + kEsc + "0EMON 710\r\n" + kEsc +
         "0ELOT 40001,1\r\n" + kEsc + "0TZELCON    0020002012000DATE {DAY}.{MON} LOT {LOT}\r\n" + kEsc +
         "0B02002001000120020100LOT-4711\r\n" + kEsc + "0K\r\n";
}

// Reads the simulator's labels.jsonl, one JSON object per non-empty line. A missing file gives an
// empty vector, and a line that fails to parse gives an empty object.
std::vector<QJsonObject> journal(const QString &folder) {
  std::vector<QJsonObject> lines;
  QFile f(folder + "/labels.jsonl");
  if (!f.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
  return lines;
}

// Pictures are sorted by name. Because their numbers are zero-padded, name order is print order.
QStringList pictures(const QString &folder) {
  return QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// QImage rows may be padded to a 4-byte boundary. Copying exactly width bytes per row builds the
// tightly packed buffer that ImageView is given without a stride. Only valid Code 128 results are
// returned.
std::vector<QByteArray> barcodesIn(const QImage &picture) {
  const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<uint8_t> pixels;
  for (int y = 0; y < gray.height(); ++y)
    pixels.insert(pixels.end(), gray.constScanLine(y), gray.constScanLine(y) + gray.width());
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Code128);
  hints.setTryHarder(true);
  std::vector<QByteArray> found;
  for (const ZXing::Result &r : ZXing::ReadBarcodes(
           ZXing::ImageView(pixels.data(), gray.width(), gray.height(), ZXing::ImageFormat::Lum), hints))
    if (r.isValid())
      found.emplace_back(reinterpret_cast<const char *>(r.bytes().data()), qsizetype(r.bytes().size()));
  return found;
}

// The preview of the same format at the moment the printer printed it.
QImage previewAt(const QByteArray &format, const QString &time, const QString &folder) {
  // Setting the pipeline's clock to the journal's time makes the date elements render as they did
  // on the printer. The EXPECTs record a failure but still return the image, which may then be
  // null.
  const QDateTime at = QDateTime::fromString(time, Qt::ISODate);
  ziva::preview::PreviewPipeline pipeline;
  EXPECT_TRUE(pipeline.setClock(ziva::preview::ClockMoment{at.date().year(), at.date().month(),
                                                           at.date().day(), at.time().hour(),
                                                           at.time().minute(), at.time().second()}));
  const QString path = folder + "/preview.bmp";
  const auto result = pipeline.runBytes(format.toStdString(), path.toStdString(), true);
  EXPECT_EQ(result.code, ziva::preview::kPreviewOk);
  return QImage(path);
}

// Each test starts its own simulator with arguments() so it can add options. Pictures and the
// journal go to a labels folder inside the temporary directory.
class PrintedLabels : public ::testing::TestWithParam<Link> {
 protected:
  QStringList arguments(const QStringList &more = {}) {
    return (GetParam() == Link::Pty ? QStringList{"--pty"} : QStringList{}) +
           QStringList{"--labels", labels()} + more;
  }
  QString labels() const { return folder.path() + "/labels"; }
  // ASSERT in a void helper only leaves the helper; the calling test carries on. The failure
  // message shows the first 40 bytes that were sent.
  void send(TerminalLink &terminal, const QByteArray &bytes) {
    const auto result = terminal.exchangeBytes(bytes);
    ASSERT_EQ(result.end, links::ExchangeEnd::Complete) << bytes.left(40).toStdString();
  }

  QTemporaryDir folder;
};

TEST_P(PrintedLabels, EachLabelOfTheQuantityIsAPictureWithItsData) {
  SimulatorProcess simulator(arguments());
  ASSERT_TRUE(simulator.started()) << simulator.log().toStdString();
  EXPECT_TRUE(simulator.waitForLog("labels go to " + labels())) << simulator.log().toStdString();
  TerminalLink terminal(GetParam(), simulator);
  ASSERT_TRUE(terminal.open());
  send(terminal, fontDownload());
  const QByteArray format = labelFormat("BATCH");
  send(terminal, format);
  // The quantity requested here must agree with the three journal lines and three pictures
  // expected below.
  for (const char *line : {"SBATCH", "GQ000003", "GP"}) EXPECT_EQ(terminal.exchange(line), "OK\n") << line;

  const auto lines = journal(labels());
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(pictures(labels()).size(), 3);
  for (int i = 0; i < 3; ++i) {
    const QJsonObject &label = lines[size_t(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(label["format"].toString(), "BATCH");
    EXPECT_EQ(label["label"].toInt(), i + 1);
    EXPECT_EQ(label["error"].toInt(), 0);
    EXPECT_TRUE(label["network"].isNull());
    const QString picture = label["picture"].toString();
    // The label number is zero-padded to six digits. For example, label 1 gives
    // "000001-BATCH.png".
    EXPECT_EQ(picture, QStringLiteral("%1-BATCH.png").arg(i + 1, 6, 10, QChar('0')));
    const QDateTime at = QDateTime::fromString(label["time"].toString(), Qt::ISODate);
    ASSERT_TRUE(at.isValid());
    QString text, barcode;
    for (const QJsonValue &f : label["fields"].toArray()) {
      if (f["kind"] == "text") text = f["data"].toString();
      if (f["kind"] == "barcode") barcode = f["data"].toString();
    }
    // The counter advances from label to label; the date is the printer's.
    EXPECT_EQ(text, QStringLiteral("DATE %1 LOT %2").arg(at.toString("dd.MM")).arg(i + 1, 4, 10, QChar('0')))
        << text.toStdString();
    const QImage image(labels() + "/" + picture);
    ASSERT_FALSE(image.isNull());
    // The printed picture is one bit per pixel.
    EXPECT_EQ(image.depth(), 1);
    const auto read = barcodesIn(image);
    ASSERT_EQ(read.size(), 1u);
    // The barcode decoded from the pixels must equal the data the journal says was printed.
    EXPECT_EQ(QString::fromLatin1(read[0]), barcode);
    if (i == 0) {
      // The first label is what the preview shows at the printer's moment.
      const QImage preview =
          previewAt(format + kEsc + "0SBATCH\r\n", label["time"].toString(), folder.path());
      ASSERT_EQ(preview.size(), image.size());
      const QImage a = preview.convertToFormat(QImage::Format_Grayscale8);
      const QImage b = image.convertToFormat(QImage::Format_Grayscale8);
      EXPECT_TRUE(a == b);
    }
  }

  // A format whose text names a font the printer lacks cannot be rendered whole.
  send(terminal, kEsc + "0FBROKEN\r\n" + kEsc + "0TNOFONT    0020002012000X\r\n" + kEsc + "0K\r\n");
  // These replies are not checked. The failure is read from the simulator's log and the journal
  // instead.
  for (const char *line : {"SBROKEN", "GQ000001", "GP"}) terminal.exchange(line);
  ASSERT_TRUE(
      simulator.waitForLog(QRegularExpression("label 1 of format \"BROKEN\" not rendered: [^\n]*error \\d+"
                                              "[^\n]*the printer's errors: \\d+")))
      << simulator.log().toStdString();
  const auto after = journal(labels());
  // A failed label is still written to the journal, as a fourth entry with a nonzero error and a
  // non-empty errors list.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_NE(after.back()["error"].toInt(), 0);
  EXPECT_FALSE(after.back()["errors"].toArray().isEmpty());
}

TEST_P(PrintedLabels, OnlyTheNewestPicturesAreKept) {
  // With a limit of 5, the two print runs make seven labels in all. Only pictures 3 to 7 survive,
  // while the journal keeps all seven lines.
  SimulatorProcess simulator(arguments({"--labels-keep", "5"}));
  ASSERT_TRUE(simulator.started()) << simulator.log().toStdString();
  TerminalLink terminal(GetParam(), simulator);
  ASSERT_TRUE(terminal.open());
  send(terminal, kEsc + "0FBOX\r\n" + kEsc + "0L000100010100010000010000\r\n" + kEsc + "0K\r\n");
  for (const char *line : {"SBOX", "GQ000004", "GP", "GQ000003", "GP"})
    EXPECT_EQ(terminal.exchange(line), "OK\n") << line;
  EXPECT_EQ(pictures(labels()), (QStringList{"000003-BOX.png", "000004-BOX.png", "000005-BOX.png",
                                             "000006-BOX.png", "000007-BOX.png"}));
  EXPECT_EQ(journal(labels()).size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Links, PrintedLabels, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto &info) { return std::string(linkName(info.param)); });

// Each test sets up a line holding printers 1 and 7.
class NumberedPrinters : public ::testing::TestWithParam<Link> {};

TEST_P(NumberedPrinters, EachPrinterAnswersItsOwnNumber) {
  SimulatorProcess simulator((GetParam() == Link::Pty ? QStringList{"--pty"} : QStringList{}) +
                             QStringList{"--printers", "1,7"});
  ASSERT_TRUE(simulator.started()) << simulator.log().toStdString();
  TerminalLink terminal(GetParam(), simulator);
  // A short timeout, because the test below deliberately waits one out for an absent printer.
  terminal.general.iTimeOutInSeconds = 2;
  ASSERT_TRUE(terminal.open());
  // A timeout becomes "(no reply)", so a failing comparison shows why it failed.
  auto reply = [&](int network, const char *body) {
    const auto r = terminal.exchangeWith(network, body);
    return r.end == links::ExchangeEnd::Complete ? QString::fromLatin1(r.reply) : QString("(no reply)");
  };
  // Setting 750 on printer 7 leaves printer 1 at 500, so each printer keeps its own settings.
  EXPECT_EQ(reply(7, "XSYSREEL 750"), "OK\n");
  EXPECT_EQ(reply(7, "ZXSYSREEL"), "\x1bXSYSREEL 750\nOK\n");
  EXPECT_EQ(reply(1, "ZXSYSREEL"), "\x1bXSYSREEL 500\nOK\n");
  // Unaddressed: the lowest number answers, once.
  EXPECT_EQ(terminal.exchange("ZXSYSREEL"), "\x1bXSYSREEL 500\nOK\n");

  // No printer 3 on the line: nothing answers, and the terminal waits out its time as on a real line.
  const auto silent = terminal.exchangeWith(3, "ZS");
  EXPECT_EQ(silent.end, links::ExchangeEnd::TimedOut);
  EXPECT_TRUE(silent.reply.isEmpty()) << silent.reply.toStdString();
  EXPECT_TRUE(simulator.waitForLog("no printer 03 on the line"));
  // And the line still works afterwards.
  EXPECT_EQ(reply(7, "ZXSYSREEL"), "\x1bXSYSREEL 750\nOK\n");

  // A download's payload goes whole to the printer addressed, never read as
  // commands: the unaddressed line inside it would reach every printer.
  const QByteArray payload = kEsc + "0XSYSREEL 900\r\n" + QByteArray(300, 'x');
  // The length field is the payload size minus one, padded to six digits. The payload is 16
  // command bytes plus 300 filler bytes, which gives "000315".
  const QByteArray download = kEsc + "07,0HNOTE           5" +
                              QByteArray::number(payload.size() - 1).rightJustified(6, '0') + "\r\n" +
                              payload;
  const auto stored = terminal.exchangeBytes(download);
  EXPECT_EQ(stored.end, links::ExchangeEnd::Complete);
  EXPECT_EQ(stored.reply, "OK\n");
  // Both printers keep their earlier values, so the setting embedded in the payload was never
  // executed.
  EXPECT_EQ(reply(7, "ZXSYSREEL"), "\x1bXSYSREEL 750\nOK\n");
  EXPECT_EQ(reply(1, "ZXSYSREEL"), "\x1bXSYSREEL 500\nOK\n");
  // Only printer 7 stored the download.
  EXPECT_TRUE(reply(7, "ZH5").contains("NOTE"));
  EXPECT_FALSE(reply(1, "ZH5").contains("NOTE"));
}

INSTANTIATE_TEST_SUITE_P(Links, NumberedPrinters, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto &info) { return std::string(linkName(info.param)); });

TEST(Simulator, StopsWhileAPeerStreams) {
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  // A peer of its own thread streams a million lines, blocking whenever the
  // simulator lags, so it is still streaming when the simulator is told to stop.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(simulator.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  // Sent as 1000 pieces of 1000 lines each.
  constexpr long kLines = 1000000;
  const std::string line =
      "\x1b"
      "0ZXSYSREEL\r\n";
  std::string piece;
  for (int i = 0; i < 1000; ++i) piece += line;
  std::atomic<long> sent{0};
  std::thread peer([&] {
    for (long n = 0; n < kLines / 1000; ++n) {
      // MSG_NOSIGNAL makes a write to a closed socket return an error instead of raising SIGPIPE
      // in the test process. Anything short of a full piece ends the thread.
      if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) return;
      sent += 1000;
    }
  });
  // Waits until the simulator has executed at least one line, so the stop lands mid-stream.
  ASSERT_TRUE(simulator.waitForLog("<ESC>0ZXSYSREEL"));
  const int exitCode = simulator.stop(SIGTERM);
  ::shutdown(fd, SHUT_RDWR);
  peer.join();
  ::close(fd);
  EXPECT_EQ(exitCode, 0);
  // Anchored at the end of the log, so the stop summary must be the last thing printed.
  const QRegularExpression stopped("printer-sim: stopped after (\\d+) command lines\n$");
  const auto m = stopped.match(simulator.log());
  ASSERT_TRUE(m.hasMatch()) << simulator.log().right(300).toStdString();
  EXPECT_GT(m.captured(1).toLong(), 0);
  EXPECT_LT(m.captured(1).toLong(), kLines);
  EXPECT_LT(sent.load(), kLines);  // it stopped, not the stream
}

}  // namespace
