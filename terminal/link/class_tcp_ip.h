// Remote (or, for the server, local) port and address of the TCP/IP link.
#pragma once

#include <QString>

#include <cstdint>

namespace links {

class ClassTcpIp {
 public:
  // A fixed address in a private network, used until the settings say otherwise.
  static constexpr int16_t kDefaultA = 192, kDefaultB = 168, kDefaultC = 1, kDefaultD = 20;
  static constexpr uint16_t kDefaultPort = 2101;

  ClassTcpIp() { SetDefaultValues(); }

  QString Name;
  // Ports are 16-bit and unsigned, so every TCP port fits.
  uint16_t NumPortClient = kDefaultPort;
  QString Adress;
  int16_t AdressA = kDefaultA;
  int16_t AdressB = kDefaultB;
  int16_t AdressC = kDefaultC;
  int16_t AdressD = kDefaultD;

  void SetValues(uint16_t port, const QString &address);
  void SetDefaultValues();
  void GetTcpIpName();
  QString StringToDisplay();
  void Build_FullAdress();
  void Build_AdressA_B_C_D();
  // Reads port, address and name from the per-user store (section
  // "ClassTcpIp" when empty); false, with the defaults kept, when nothing
  // is stored.
  bool LoadValues(const QString &section = {});

 private:
  void Extract_Port_Ad1Ad2Ad3Ad4(const QString &name);
};

}  // namespace links
