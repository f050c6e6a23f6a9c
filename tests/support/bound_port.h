// Loopback ports that stay ours for the life of a test: the socket stays
// bound, so no other test can be given the same port in the meantime.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

class BoundPort {
 public:
  // Nobody listens on a closed port, so a connection to it is refused. A
  // port for a server of the code under test is bound with address reuse,
  // which lets that server (which sets it too) listen on it beside us.
  enum Use { Closed, ForServer };

  explicit BoundPort(Use use = Closed) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) return;
    const int yes = 1;
    if (use == ForServer) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~BoundPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  BoundPort(const BoundPort &) = delete;
  BoundPort &operator=(const BoundPort &) = delete;

  // 0 when no port could be bound.
  uint16_t port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

}  // namespace testsupport
