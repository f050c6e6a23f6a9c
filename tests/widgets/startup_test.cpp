// The terminal's start and its main window under the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <user_store.h>

#include "link/link_session.h"
#include "link/link_globals.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/forms/form_waiting.h"
#include "shell/forms/remark.h"
#include "shell/forms/start.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

// Placing PrintTo in Qt's namespace lets gtest find it by argument-dependent lookup, so a failed
// expectation on a QString prints the text in quotes rather than raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vastrel {
namespace {

// Builds the single QApplication before any test runs and deletes it after the last one, since the
// widgets under test need one. QT_QPA_PLATFORM is set first because the platform is chosen when
// QApplication is constructed, and offscreen needs no display.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps references to them for its whole life;
    // locals would dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "widget_tests";
    static char *argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication *app_ = nullptr;
};

// Registering during static initialisation puts the environment in place before main runs the
// tests; gtest owns the object, and the pointer is kept only so the call happens.
const auto *const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// One record per dialog call: a kind tag naming the call and its two text lines.
struct Shown {
  std::string kind, line1, line2;
};

// Stands in for the real dialogs so no test blocks on a window. Each call is appended to shown in
// order, and every question gets the same fixed answer: false for yes/no and 0 for yes/no/cancel.
class Recorder final : public Dialogs {
 public:
  void ShowMessage(const std::string &a, const std::string &b) override {
    shown.push_back({"message", a, b});
  }
  bool AskYesNo(const std::string &a, const std::string &b) override {
    shown.push_back({"yesno", a, b});
    return false;
  }
  int AskYesNoCancel(const std::string &a, const std::string &b) override {
    shown.push_back({"yesnocancel", a, b});
    return 0;
  }
  void MessageBox(const std::string &a, const std::string &b) override { shown.push_back({"box", a, b}); }
  std::vector<Shown> shown;
};

// The source tree holds the shipped language files in terminal/lang.
std::string repoRoot() {
  // Starts at the test data folder and climbs at most four parents until terminal/lang is found.
  // If it is never found, the folder reached after the fourth climb is returned unchecked.
  QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
  for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
    dir.setPath(QDir::cleanPath(dir.filePath("..")));
  return dir.path().toStdString();
}

// Binary mode keeps the "\r\n" line ends of the test texts byte for byte.
void writeFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A program folder of its own for each test: the shipped language files,
// optionally the library, a per-user store that is the test's alone.
class Startup : public ::testing::Test {
 protected:
  // Each step resets process-wide state that earlier tests may have changed: the program folder
  // (saved for TearDown), the per-user store, the dialog hook, the main module and the language.
  // The library is then selected, and the shipped .ini and .lng files are copied into the fresh
  // folder.
  void SetUp() override {
    previousFolder_ = ProgramFolder();
    setProgramFolder(folder());
    platform::setUserStoreFolder(store_.path());
    InstallDialogs(&recorder);
    // Assigning an empty value clears whatever the previous test left in the shared main module.
    MainModule() = {};
    Language().Reset();
    withLibrary(true);
    const QDir lang(QString::fromStdString(repoRoot() + "/terminal/lang"));
    for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
      QFile::copy(lang.filePath(f), QString::fromStdString(file(f.toStdString())));
  }
  // The recorder is unhooked first because it is a fixture member and is destroyed with the
  // fixture. Deleting the DirizUrevu section removes the stored command fields that
  // StoredCommandFieldsOverrideTheSettingsFile writes, so no other test sees them.
  void TearDown() override {
    InstallDialogs(nullptr);
    setProgramFolder(previousFolder_);
    Language().Reset();
    platform::DeleteSetting(platform::applicationTitle(), "DirizUrevu");
  }
  void withLibrary(bool present) {
    // With present false, the path names libZiva_XDQ.so in the test's own folder, where no such
    // file is ever written, so the library is absent. The language is reset again so that it is
    // rebuilt against the newly chosen library.
    ZivaLibrary::instance().setPath(present ? std::string(ZIVA_LIBRARY_FILE) : file("libZiva_XDQ.so"));
    Language().Reset();
  }
  std::string folder() const { return dir_.path().toStdString(); }
  std::string file(const std::string &name) const { return folder() + "/" + name; }
  template <class T = QWidget>
  static T *child(Form1 &w, const char *name) {
    return w.findChild<T *>(QString::fromLatin1(name));
  }

  Recorder recorder;

 private:
  // Both temporary folders are created empty for each test and removed along with the fixture.
  QTemporaryDir dir_;
  QTemporaryDir store_;
  std::string previousFolder_;
};

// The lower-case /setcodesoft6 switch runs the label software set-up instead of opening the
// window. The recorder must hold at least two dialogs, and the first must be a box.
TEST_F(Startup, SwitchInLowerCaseShowsNoWindow) {
  writeFile(file("cs.ini"), "[tools]\r\n");
  auto window = StartTerminal({QStringLiteral("/setcodesoft6")}, false);
  EXPECT_EQ(window, nullptr);
  for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<Form1 *>(w));
  // The set-up ran: LPPA.exe is absent (told), and the entry is written.
  ASSERT_GE(recorder.shown.size(), 2u);
  EXPECT_EQ(recorder.shown[0].kind, "box");
  EXPECT_EQ(ReadCommandLine({"/setcodesoft6"}).setUpLabelSoftware, true);
  std::ifstream in(file("cs.ini"));
  // Reads all of cs.ini into one string through stream iterators.
  std::string all((std::istreambuf_iterator<char>(in)), {});
  // The menu caption is the executable's name, the command the program's title.
  EXPECT_NE(all.find("2=widget_tests ...,Vastrel.exe"), std::string::npos) << all;
}

// In every case a window comes up and is shown. Only an existing regular file is reported as
// opened; a folder or a missing path leaves fileOpened() empty.
TEST_F(Startup, AnExistingFileIsOpenedAFolderIsNot) {
  writeFile(file("job.cmd"), "ZS\r\n");
  QDir(QString::fromStdString(folder())).mkdir("jobs");
  struct Case {
    std::string arg;
    QString opened;
  } cases[] = {{file("job.cmd"), QString::fromStdString(file("job.cmd"))},
               {file("jobs"), QString()},
               {file("absent.cmd"), QString()}};
  for (const auto &c : cases) {
    auto window = StartTerminal({QString::fromStdString(c.arg)}, false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->fileOpened(), c.opened) << c.arg;
  }
}

// The path is split at its last separator: "/data/jobs/label.cmd" is emitted as folder
// "/data/jobs" and name "label.cmd".
TEST_F(Startup, OpeningAFileNamesItsFolderAndName) {
  Form1 w;
  QSignalSpy spy(&w, &Form1::openFileRequested);
  w.OpenAFileDirectly(QStringLiteral("/data/jobs/label.cmd"));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toString(), QStringLiteral("/data/jobs"));
  EXPECT_EQ(spy[0][1].toString(), QStringLiteral("label.cmd"));
}

// With the shipped language files and a default settings file, the captions are the English texts
// and no dialog is shown. The title is "Vastrel - Varnholt", 18 spaces, then the default link
// "->COM1:,ZL_62S".
TEST_F(Startup, CaptionsComeFromTheShippedLanguageFiles) {
  auto window = StartTerminal({}, false);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(child<QPushButton>(*window, "CmdSend")->text(), QStringLiteral("&Send"));
  EXPECT_EQ(child<QGroupBox>(*window, "FrameEngineer")->title(), QStringLiteral("Engineer"));
  EXPECT_EQ(child<QMenu>(*window, "MnuHelp")->title(), QStringLiteral("&Help"));
  EXPECT_EQ(child<QLineEdit>(*window, "CommandToSend")->text(), QStringLiteral("ZF"));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Vastrel - Varnholt") + QString(18, ' ') +
                                               "->COM1:,ZL_62S"));
  EXPECT_TRUE(recorder.shown.empty());
  // The settings file is written at start.
  EXPECT_TRUE(FileExists(file("XDQ_Term.ini")));
}

// A settings file that cannot be read as one (here a link to an endless
// device, and ten megabytes of junk) neither stalls the start nor is written
// over: the window comes up with the defaults and says what was wrong.
TEST_F(Startup, ASettingsFileThatIsNoSettingsFileIsToldAndKept) {
  // Round 0 makes the settings file a symbolic link to /dev/zero; round 1 writes 10 << 20 =
  // 10485760 bytes of 0x7f. The expected second line differs by round: "not a regular file" for
  // the link and strerror(EFBIG) for the oversized file.
  const std::string settings = file("XDQ_Term.ini");
  for (int round = 0; round < 2; ++round) {
    // Removing the link deletes only the link and leaves /dev/zero alone.
    QFile::remove(QString::fromStdString(settings));
    if (round == 0)
      ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QString::fromStdString(settings)));
    else
      writeFile(settings, std::string(10 << 20, '\x7f'));
    // Cleared so that shown[0] belongs to this round's start.
    recorder.shown.clear();
    auto window = StartTerminal({}, false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("->COM1:,ZL_62S")));
    ASSERT_FALSE(recorder.shown.empty());
    EXPECT_EQ(recorder.shown[0].line1, "Cannot read the settings file");
    EXPECT_EQ(recorder.shown[0].line2,
              settings + ": " + (round == 0 ? "not a regular file" : std::strerror(EFBIG)));
    // The link still being a link, and the junk file keeping its exact size, show that neither was
    // written over.
    const QFileInfo after(QString::fromStdString(settings));
    EXPECT_EQ(after.isSymLink(), round == 0);
    if (round == 1) EXPECT_EQ(after.size(), 10 << 20);
  }
}

TEST_F(Startup, AMissingLibraryIsToldAndCaptionsReadQuestionMarks) {
  withLibrary(false);
  auto window = StartTerminal({}, false);
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(recorder.shown.empty());
  EXPECT_EQ(recorder.shown[0].kind, "box");
  EXPECT_EQ(recorder.shown[0].line1, "libZiva_XDQ.so");
  EXPECT_EQ(recorder.shown[0].line2, "File missing");
  EXPECT_EQ(child<QPushButton>(*window, "CmdSend")->text(), QStringLiteral("??1406"));
  EXPECT_EQ(child<QMenu>(*window, "MnuFile")->title(), QStringLiteral("??1203"));
  const AboutText about = BuildAboutText();
  EXPECT_NE(about.line2.find("   ->libZiva_XDQ.so, File missing"), std::string::npos);
  EXPECT_NE(about.line2.find("   ->LPPA.exe, ??414"), std::string::npos);
}

TEST_F(Startup, ALanguageNameWithAQuestionMarkGivesQuestionMarks) {
  writeFile(file("Xdq_Lang.ini"),
            "[AllSettings]\r\nLanguage=Language1\r\n[Language]\r\nLanguage1=Eng?lish\r\n");
  auto window = StartTerminal({}, false);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Language().Initialise(), 2);
  EXPECT_EQ(child<QPushButton>(*window, "CmdSend")->text(), QStringLiteral("??1406"));
}

// An empty stored password leaves the frame enabled. A stored password is matched whole ("1234"
// against "12345" stays disabled). "417263" unlocks the frame whatever password is stored, as the
// "1234"/"417263" case shows.
TEST_F(Startup, EngineerFrameFollowsTheCode) {
  struct Case {
    const char *password;  // in the settings file
    const char *entry;
    bool enabled;
  } cases[] = {
      {"", "", true},         {"417263", "", false},    {"417263", "417263", true},
      {"1234", "1234", true}, {"1234", "417263", true}, {"1234", "12345", false},
  };
  for (const auto &c : cases) {
    // The settings file keeps each value on the line after its bracketed section header.
    writeFile(file("XDQ_Term.ini"), std::string("[Password]\r\n") + c.password + "\r\n");
    Form1 w;
    w.Load();
    child<QLineEdit>(w, "PasswordEngineer")->setText(QString::fromLatin1(c.entry));
    EXPECT_EQ(child<QGroupBox>(w, "FrameEngineer")->isEnabled(), c.enabled) << c.password << " / " << c.entry;
  }
}

// Three loads, each window destroyed with its braces before the next one starts. First, the file
// alone supplies CommandBefore1. Next, the stored fields win field by field, while CommandAfter1,
// which was never stored, still comes from the file. Last, after the stored section is deleted,
// the file value and the default "ZF" are back.
TEST_F(Startup, StoredCommandFieldsOverrideTheSettingsFile) {
  writeFile(file("XDQ_Term.ini"), "[StartCode1]\r\n<FF>\r\n[EndCode1]\r\n<CR>\r\n");
  const QString app = platform::applicationTitle();
  {
    Form1 w;
    w.Load();
    EXPECT_EQ(child<QLineEdit>(w, "CommandBefore1")->text(), QStringLiteral("<FF>"));
  }
  platform::SaveSetting(app, "DirizUrevu", "CommandBefore1", "<Esc>");
  platform::SaveSetting(app, "DirizUrevu", "CommandToSend", "ZS");
  {
    Form1 w;
    w.Load();
    EXPECT_EQ(child<QLineEdit>(w, "CommandBefore1")->text(), QStringLiteral("<Esc>"));
    EXPECT_EQ(child<QLineEdit>(w, "CommandToSend")->text(), QStringLiteral("ZS"));
    EXPECT_EQ(child<QLineEdit>(w, "CommandAfter1")->text(), QStringLiteral("<CR>"));
  }
  platform::DeleteSetting(app, "DirizUrevu");
  {
    Form1 w;
    w.Load();
    EXPECT_EQ(child<QLineEdit>(w, "CommandBefore1")->text(), QStringLiteral("<FF>"));
    EXPECT_EQ(child<QLineEdit>(w, "CommandToSend")->text(), QStringLiteral("ZF"));
  }
}

// With network addressing off, the combo is disabled and CurrentNetwork is cleared, even though
// the file asks for printer 7.
TEST_F(Startup, NetworkListIsDisabledAndEmptyWithoutNetworkAddressing) {
  writeFile(file("XDQ_Term.ini"), "[CheckNetwork]\r\nFalse\r\n[CurrentNetwork]\r\n7\r\n");
  Form1 w;
  w.Load();
  auto *combo = child<QWidget>(w, "ComboNetworkNames");
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_EQ(w.GlobalSettings.CurrentNetwork, "");
}

TEST_F(Startup, NetworkListNumbersThePrintersOfThePrinterNameFile) {
  ZivaLibrary library(ZIVA_LIBRARY_FILE);
  ASSERT_NE(library.bind("XDQ_GetSeparatedStringsVC_VB"), nullptr);
  ASSERT_NE(library.bind("XDQ_CONST_FirstNetworkPrinter_0"), nullptr);
  writeFile(file("PZL2.NWK"), "[NetworkPrinters]\r\nPrinterName07=Line 7\r\nPrinterName12=Packing\r\n");
  writeFile(file("XDQ_Term.ini"), "[CheckNetwork]\r\nTrue\r\n[CurrentNetwork]\r\n12\r\n");
  Form1 w;
  w.Load();
  auto *combo = child<QComboBox>(w, "ComboNetworkNames");
  EXPECT_TRUE(combo->isEnabled());
  ASSERT_EQ(combo->count(), 99);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("1-"));
  EXPECT_EQ(combo->itemText(6), QStringLiteral("7-Line 7"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("12-Packing"));

  // The default printer number 0 is no entry: nothing is chosen.
  writeFile(file("XDQ_Term.ini"), "[CheckNetwork]\r\nTrue\r\n");
  Form1 fresh;
  fresh.Load();
  combo = child<QComboBox>(fresh, "ComboNetworkNames");
  EXPECT_EQ(combo->count(), 99);
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(combo->currentText(), QString());
}

TEST_F(Startup, AboutShowsTheLibraryVersion) {
  ASSERT_NE(ZivaLibrary(ZIVA_LIBRARY_FILE).bind("GetTheVersionString"), nullptr);
  writeFile(file("LPPA.exe"), "");
  auto window = StartTerminal({}, false);
  const AboutText about = BuildAboutText();
  EXPECT_NE(about.line2.find("   ->libZiva_XDQ.so, Version 6.00.03"), std::string::npos) << about.line2;
  EXPECT_NE(about.line2.find("   ->LPPA.exe, Version 6.00"), std::string::npos) << about.line2;
}

// The lookup is by object name as a QObject, so the non-widget Timer1 is found as well. Names such
// as "OptionCommand(0)" are used literally.
TEST_F(Startup, EveryControlOfTheWindowIsThereUnderItsName) {
  Form1 w;
  for (const char *name : {"CommandToSend", "CommandBefore1",   "CommandMiddle1",   "CommandMiddle2",
                           "CommandAfter1", "CmdSend",          "SendDirectly",     "CheckDirectToFile",
                           "FullFileName",  "OptionCommand(0)", "OptionCommand(1)", "ComboNetworkNames",
                           "Label1",        "InfoSize",         "MsgWait",          "PasswordEngineer",
                           "FrameEngineer", "FrameCustomized",  "FrameRequest",     "FrameDelete",
                           "FrameFormat",   "FrameFonts",       "FrameVariables",   "FrameGlobal",
                           "FrameCommand",  "Frame8",           "ImageEntreprise",  "AutoPrint",
                           "SendToFile",    "EditAFile",        "LoopWait",         "Exit",
                           "MnuFile",       "MnuSettings",      "MnuExite",         "MnuToolss",
                           "MnuManagement", "MnuLoopOnPort",    "MnuHelp",          "MnuAbout",
                           "Timer1"})
    EXPECT_NE(w.findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(Startup, TheWindowsSessionTakesTheLinkSettingsOfItsSettings) {
  writeFile(
      file("XDQ_Term.ini"),
      "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n10.0.0.9\r\n[TcpIpPortNumberClient]\r\n9100\r\n");
  Form1 w;
  w.Load();
  EXPECT_EQ(w.GlobalSettings.cComm.GlobTypeCommunication, 1000);
  EXPECT_EQ(w.GlobalSettings.cComm.cCommTcpIpPort.Adress, QStringLiteral("10.0.0.9"));
  const links::LinkSettings &s = w.linkSession().settings();
  EXPECT_EQ(s.choice, 1000);
  EXPECT_EQ(s.tcp.Adress, QStringLiteral("10.0.0.9"));
  EXPECT_EQ(s.tcp.NumPortClient, 9100);
  EXPECT_EQ(s.general.iTimeOutInSeconds, w.GlobalSettings.cCommGeneral.iTimeOutInSeconds);
  EXPECT_EQ(w.linkSession().link().address(), QStringLiteral("10.0.0.9:9100"));
  w.close();
}

// The table shows how the indicator behaves. "ON" and "on" show it, "OFF" and "On" hide it, and a
// caption replaces the text only when the indicator is shown and the caption is not empty: "Other"
// with "On" leaves "Waiting". The shown indicator is centred in the window.
TEST_F(Startup, WaitIndicatorShowsOnlyForOnAndKeepsItsCaption) {
  Form1 w;
  w.resize(900, 600);
  // The window must be shown for isVisible() on the indicator to report true.
  w.show();
  auto *wait = child<QPushButton>(w, "MsgWait");
  struct Case {
    const char *state;
    const char *caption;
    bool visible;
    const char *text;
  } cases[] = {
      {"ON", "Waiting", true, "Waiting"}, {"OFF", "", false, "Waiting"},      {"on", "", true, "Waiting"},
      {"On", "Other", false, "Waiting"},  {"ON", "Sending", true, "Sending"},
  };
  for (const auto &c : cases) {
    w.ShowWaitIndicator(QString::fromLatin1(c.state), QString::fromLatin1(c.caption));
    EXPECT_EQ(wait->isVisible(), c.visible) << c.state;
    EXPECT_EQ(wait->text(), QString::fromLatin1(c.text)) << c.state;
  }
  EXPECT_EQ(wait->x(), (w.width() - wait->width()) / 2);
  EXPECT_EQ(wait->y(), (w.height() - wait->height()) / 2);
  // The clicked flag is process-wide, so it is cleared before each check, and each check sees only
  // its own press.
  links::setGlobWaitClicked(false);
  QTest::mouseClick(wait, Qt::LeftButton);
  EXPECT_TRUE(links::waitFlags().GlobWaitClicked);
  // Escape stops a wait too, and does nothing while none runs.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  links::setGlobWaitClicked(false);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(links::waitFlags().GlobWaitClicked);
  // Once the indicator is off, Escape must leave the flag false.
  w.ShowWaitIndicator("OFF", "");
  links::setGlobWaitClicked(false);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(links::waitFlags().GlobWaitClicked);
}

// Escape gives Cancel for YesNoCancel, No for YesNo and Yes for Message.
TEST_F(Startup, RemarkAnswersAndEscapeCancels) {
  struct Case {
    Remark::Mode mode;
    const char *press;  // "yes", "no", "escape"
    Remark::Answer answer;
  } cases[] = {
      {Remark::Mode::YesNoCancel, "escape", Remark::Answer::Cancel},
      {Remark::Mode::YesNoCancel, "yes", Remark::Answer::Yes},
      {Remark::Mode::YesNoCancel, "no", Remark::Answer::No},
      {Remark::Mode::YesNo, "escape", Remark::Answer::No},
      {Remark::Mode::YesNo, "yes", Remark::Answer::Yes},
      {Remark::Mode::Message, "escape", Remark::Answer::Yes},
  };
  for (const auto &c : cases) {
    Remark r;
    const std::string press = c.press;
    // The zero-delay timer fires only once events are processed inside Ask, so the press reaches
    // the open dialog. The press is captured by value for the lambda.
    QTimer::singleShot(0, &r, [&r, press] {
      if (press == "escape")
        QTest::keyClick(&r, Qt::Key_Escape);
      else
        r.findChild<QPushButton *>(press == "yes" ? "CmdYES" : "CmdNO")->click();
    });
    EXPECT_EQ(r.Ask(c.mode, "line 1", "line 2"), c.answer) << c.press;
  }
  Remark r;
  // Prepare sets the button captions without waiting for an answer.
  r.Prepare(Remark::Mode::YesNo, "a", "b");
  EXPECT_EQ(r.findChild<QPushButton *>("CmdYES")->text(), QStringLiteral("Yes"));
  EXPECT_EQ(r.findChild<QPushButton *>("CmdNO")->text(), QStringLiteral("No"));
}

// Escape sets both the form's own cancel flag and the global one, and clicking the ImageCancel
// picture sets the global one. Each new FormWaiting is expected to start with the global flag
// clear.
TEST_F(Startup, FormWaitingCancelsOnEscapeAndOnItsPicture) {
  {
    FormWaiting f;
    EXPECT_FALSE(links::WaitCancelled());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.theCancelFlag());
    EXPECT_TRUE(links::WaitCancelled());
  }
  FormWaiting f;
  EXPECT_FALSE(links::WaitCancelled());
  f.findChild<QAbstractButton *>("ImageCancel")->click();
  EXPECT_TRUE(links::WaitCancelled());
  // The global flag is cleared at the end so later tests start without a pending cancel.
  links::setCancelFlag(false);
}

}  // namespace
}  // namespace vastrel
