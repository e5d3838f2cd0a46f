/*
 * Opens the TCP socket on which the simulator is reached, bound to the loopback address alone. The
 * caller receives the listening descriptor and owns it from then on; failures to open, bind or
 * listen throw instead.
 */
#include "listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zarn::simulator {

int ListenOnLoopback(uint16_t port) {
    const std::string where = "127.0.0.1:" + std::to_string(port);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("cannot open a socket for " + where + ": " + std::strerror(errno));
    }
    const int on = 1;
    // Has to come before bind, which is where address reuse is decided.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        if (error == EADDRINUSE) {
            throw std::runtime_error(where + " is in use");
        }
        throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(error));
    }
    return fd;
}

}  // namespace zarn::simulator
