// nas-simulator: the management service for a machine without a NAS. It
// loads a NAS from a state file, answers the service's contract on
// 127.0.0.1 (port 11169 unless told otherwise), path "/zarnremoteapi.rem",
// and stops on SIGINT or SIGTERM with exit code 0.
//
// stdout carries exactly one line, "nas-simulator: listening on
// 127.0.0.1:<port>", once requests are accepted; everything else goes to
// stderr. Exit codes: 0 stopped by a signal, 1 cannot start (state file,
// port in use), 2 wrong command line.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include <xmlrpc-c/registry.hpp>
#include <xmlrpc-c/server_abyss.hpp>

#include "listener.h"
#include "options.h"
#include "service.h"
#include "state_file.h"

namespace zarn::simulator {

namespace {

constexpr char kPath[] = "/zarnremoteapi.rem";

// The client keeps its connection for many calls, so Abyss's default of 30
// requests per connection would only cost reconnections. An idle connection
// is closed after a second: the server waits for its connections when it
// stops, and the client reconnects by itself.
constexpr unsigned int kKeepaliveMaxRequests = 1u << 30;
constexpr unsigned int kKeepaliveTimeoutSeconds = 1;
// Abyss serves 15 connections at once by default; a test suite with several
// clients open must not queue behind idle ones.
constexpr unsigned int kMaxConnections = 64;

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

int Serve(int listenFd, NasModel nas, const Options& options) {
    // Blocked before the server makes its threads, which inherit the mask:
    // only the waiter below ever sees the stop signals.
    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up while its reply is written costs that reply,
    // not the process.
    signal(SIGPIPE, SIG_IGN);

    Service service(std::move(nas), options.quiet);
    xmlrpc_c::registry registry;
    service.AddTo(registry);
    xmlrpc_c::serverAbyss server(xmlrpc_c::serverAbyss::constrOpt()
                                     .registryP(&registry)
                                     .socketFd(listenFd)
                                     .uriPath(kPath)
                                     .keepaliveMaxConn(kKeepaliveMaxRequests)
                                     .keepaliveTimeout(kKeepaliveTimeoutSeconds)
                                     .maxConn(kMaxConnections));

    std::thread waiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.terminate();
    });
    std::cout << "nas-simulator: listening on 127.0.0.1:" << options.port << std::endl;
    try {
        server.run();
    } catch (...) {
        kill(getpid(), SIGTERM);  // releases the waiter
        waiter.join();
        throw;
    }
    waiter.join();
    if (!options.quiet) {
        std::cerr << "nas-simulator: " << service.RegistrationSummary() << std::endl;
        std::cerr << "nas-simulator: stopped" << std::endl;
    }
    return 0;
}

}  // namespace

}  // namespace zarn::simulator

int main(int argc, char** argv) {
    using namespace zarn::simulator;
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.options) {
        return commandLine.exitCode;
    }
    const Options& options = *commandLine.options;
    try {
        NasModel nas = LoadState(options.stateFile);
        const int listenFd = ListenOnLoopback(options.port);
        return Serve(listenFd, std::move(nas), options);
    } catch (const std::exception& error) {
        std::cerr << "nas-simulator: " << error.what() << std::endl;
        return 1;
    }
}
