// The client's side of a connection to a room server: the in-process hub or a loopback
// TCP relay. Frames are queued by send() and moved by pump(); nothing blocks.
#pragma once

#include <memory>
#include <string>

#include "realtime/Wire.h"

namespace rtstandin {

class Link {
public:
    enum class State { OPENING, OPEN, FAILED, CLOSED };

    virtual ~Link() = default;
    virtual void pump() = 0;
    virtual void send(const wire::Frame& frame) = 0;
    virtual bool poll(wire::Frame& frame) = 0;
    // graceful: BYE goes out first; otherwise the link just breaks.
    virtual void close(bool graceful) = 0;
    // FAILED: never opened. CLOSED: open once, then closed by either side.
    virtual State state() const = 0;
};

// Null when the address is not "inproc://NAME" or "tcp://127.0.0.1:PORT".
std::unique_ptr<Link> openLink(const std::string& address);

// Port of "tcp://127.0.0.1:PORT", or 0 when the address has any other form or host.
int parseLoopbackAddress(const std::string& address);

}  // namespace rtstandin
