// The program's one printer link: built from a settings value, it owns the
// serial or TCP/IP link the settings choose and lets one operation run at a
// time. Every window that talks to the printer gets it by reference.
#pragma once

#include "link/printer_link.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace vastrel {
class CGen;
}

namespace links {

class LinkSession {
 public:
  explicit LinkSession(const LinkSettings &settings = {});
  ~LinkSession();
  LinkSession(const LinkSession &) = delete;
  LinkSession &operator=(const LinkSession &) = delete;

  // New settings: an open link whose own settings changed is closed (with
  // nothing lost) and the next use opens the new one.
  void setSettings(const LinkSettings &settings);
  const LinkSettings &settings() const { return settings_; }

  // The link the settings choose, made on first use; when they choose
  // neither link, one that sends nothing and fails naming the setting.
  PrinterLink &link();
  void close();

  // One operation at a time. begin() names the operation ("waiting for
  // the reply to ZS"); while its Activity lives, a second begin() returns
  // null and refusal() says what runs.
  class Activity {
   public:
    explicit Activity(LinkSession &session) : session_(session) {}
    ~Activity();
    Activity(const Activity &) = delete;
    Activity &operator=(const Activity &) = delete;

   private:
    LinkSession &session_;
  };
  std::unique_ptr<Activity> begin(const QString &what);
  bool busy() const { return busy_; }
  // An operation that gives way: the polls of the line. While it runs,
  // yieldTo() stops it and runs `then` (the operator's own operation) once
  // it has ended; false when nothing that gives way runs.
  std::unique_ptr<Activity> beginBackground(const QString &what);
  bool background() const { return busy_ && background_; }
  bool yieldTo(std::function<void()> then);
  // After a refusal that stopped such an operation, none begins for a few
  // seconds: the operator's second try finds the line free.
  bool backgroundHeld() const;
  // How many operations have begun: what was learnt of the printer during
  // one is still current when the next number is the very next operation.
  quint64 operations() const { return operations_; }
  // The note shown when a second operation is refused, and where it goes
  // (the main window's status line); refuse() shows it.
  QString refusal() const;
  void setRefusalNotice(std::function<void(const QString &note)> notice);
  // A running operation that gives way is stopped instead.
  void refuse();

  // The operator's stop of the running operation; the token every wait of
  // the operation asks. A new operation starts unstopped.
  void requestStop();
  bool stopRequested() const { return stop_; }
  StopToken stopToken();

 private:
  LinkSettings settings_;
  std::unique_ptr<PrinterLink> link_;
  bool busy_ = false;
  bool stop_ = false;
  bool background_ = false;
  std::function<void()> afterBackground_;
  QElapsedTimer backgroundHold_;
  quint64 operations_ = 0;
  QString what_;
  std::function<void(const QString &)> notice_;
};

// The link settings held in the program's settings.
LinkSettings LinkSettingsOf(const vastrel::CGen &settings);

}  // namespace links
