#include <cstdio>
#include <string>

#include "Relay.h"

int main(int argc, char** argv) {
    rtrelay::Options options;
    std::string error;
    if (!rtrelay::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr,
                     "rt_relay: %s\n"
                     "usage: rt_relay [--port P] [--idle-exit S] [--max-lifetime S] [--max-clients N]\n"
                     "                [--max-rooms N] [--max-frame BYTES] [--app-id ID] [--log FILE]\n",
                     error.c_str());
        return 2;
    }
    return rtrelay::run(options);
}
