// The main window. It carries every control other parts of the terminal
// use, each under its own objectName; behaviour lives in terminal_core.
#pragma once

#include <QMainWindow>

#include "settings/cgen.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace platform {
class WinsockControl;
}

namespace vastrel {

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The load sequence: settings, link settings, captions, the restored
    // command fields and the reply font.
    void Load();

    CGen GlobalSettings;

    void LoadAllSettings();
    // The settings dialog, then the settings read again.
    void CallSettings();
    void CallManageFile();
    void PasswordEngineer_Change();
    // Applies the language texts to every caption of the window.
    void ApplyCaptions();
    void OpenAFileDirectly(const QString &path);
    void ShowAbout();
    // Shows ("ON"/"on") or hides the wait indicator, centred over the window.
    void ShowWaitIndicator(const QString &state, const QString &caption);

    // The file the window was asked to open (the editor takes it from here).
    const QString &fileOpened() const { return fileOpened_; }

    // Frames that hold the command buttons, by objectName.
    QGroupBox *frame(const QString &name) const;

signals:
    // A command file to open in the editor: folder and file name.
    void openFileRequested(const QString &folder, const QString &name);
    // Handled in a direct connection: the settings dialog runs modally
    // inside it, and the settings are read again when it returns.
    void settingsRequested();
    // The command file editor.
    void manageFileRequested();
    void loopTestRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    QWidget *buildCommandLine();
    QWidget *buildReplyArea();
    QWidget *buildButtonPanel();
    QWidget *buildBottomRow();
    void restoreCommandFields();
    void setReplyFont();
    void applyCharset();
    void fillNetworkNames();
    void centreWaitIndicator();

    QLineEdit *commandToSend_;
    QLineEdit *commandBefore1_;
    QLineEdit *commandMiddle1_;
    QLineEdit *commandMiddle2_;
    QLineEdit *commandAfter1_;
    QPushButton *cmdSend_;
    QCheckBox *sendDirectly_;
    QCheckBox *checkDirectToFile_;
    QLineEdit *fullFileName_;
    QRadioButton *optionRequest_;
    QRadioButton *optionExample_;
    QComboBox *comboNetworkNames_;
    QPlainTextEdit *label1_;
    QLineEdit *infoSize_;
    QPushButton *msgWait_;
    QLineEdit *passwordEngineer_;
    QGroupBox *frameEngineer_;
    QGroupBox *frameCustomized_;
    QToolButton *imageEntreprise_;
    QTimer *timer1_;
    platform::WinsockControl *winsockCommClient_;
    QString fileOpened_;
};

}  // namespace vastrel
