/*
 * Turns the command line into options and hands them to the relay, whose return value becomes the
 * exit code. A request for help ends with 0 and a bad command line with 2, which differs from the
 * 1 the relay returns when its socket fails.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "Relay.h"

namespace {

const char* const kUsage =
    "usage: rt_relay [--port P] [--idle-exit S] [--max-lifetime S] [--max-clients N]\n"
    "                [--max-rooms N] [--max-frame BYTES] [--app-id ID] [--log FILE]\n";

const char* const kHelp =
    "\n"
    "The realtime service for two game hosts on this machine: a TCP relay on 127.0.0.1 only.\n"
    "Its first line on standard output is \"LISTENING 127.0.0.1:<port>\".\n"
    "\n"
    "options:\n"
    "  --port P           port to listen on; 0 (default) picks a free one\n"
    "  --idle-exit S      exit after S seconds without any connection (default 60)\n"
    "  --max-lifetime S   exit after S seconds in any case (default 3600)\n"
    "  --max-clients N    connections at once (default 16)\n"
    "  --max-rooms N      rooms at once (default 8)\n"
    "  --max-frame BYTES  largest frame accepted (default 70000)\n"
    "  --app-id ID        refuse clients of other application ids\n"
    "  --log FILE         write a log of connections, rooms and frames\n"
    "  --help             this text\n";

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for ahead of the parsing because parseOptions() would refuse it as unknown.
    // It also wins over mistakes elsewhere: "--port x --help" prints the help and returns 0.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    rtrelay::Options options;
    std::string error;
    if (!rtrelay::parseOptions(argc, argv, options, error)) {
        // Goes to stderr, which leaves stdout to the LISTENING line that a parent process may be
        // reading.
        std::fprintf(stderr, "rt_relay: %s\n%s(see rt_relay --help)\n", error.c_str(), kUsage);
        return 2;
    }
    return rtrelay::run(options);
}
