// The loopback relay: rooms of two (or more) over TCP on 127.0.0.1, length-prefixed frames,
// events forwarded in the order they were read. Exits by itself when idle.
#pragma once

#include <cstdint>
#include <string>

namespace rtrelay {

struct Options {
    int port = 0;                 // 0: any free port
    double idleExitSeconds = 60;  // exit after this long without any connection
    double maxLifetimeSeconds = 3600;
    int maxClients = 16;
    int maxRooms = 8;
    uint32_t maxFrame = 70000;
    std::string appId;            // when set, other application ids are refused
    std::string logFile;
};

// Parses the command line; false (with a message in error) on anything unknown or out of range.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// Binds 127.0.0.1:port, prints "LISTENING 127.0.0.1:<port>" on stdout and serves until idle,
// past its lifetime, or stopped by a signal. Returns the exit code.
int run(const Options& options);

}  // namespace rtrelay
