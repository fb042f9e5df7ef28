#pragma once
// The outcome of one request, handed to the request's callback on the engine thread.

#include <string>
#include <vector>

#include "engine/Ref.h"

namespace http {

class Request;

// What a transport reports for one exchange.
struct Outcome {
    bool completed = false;          // the transfer ran to its end
    int status = 0;                  // HTTP status; 0 when no reply arrived
    std::vector<char> body;
    std::vector<std::string> headers;  // reply header lines without line ends
    std::string error;               // empty when completed
};

class Response : public engine::Ref {
public:
    // Retains the request for the response's life.
    Response(Request* request, Outcome outcome);
    ~Response() override;

    Request* getRequest() const { return m_request; }

    // The transfer completed and the status is 200 to 299.
    bool succeeded() const;
    int status() const { return m_outcome.status; }
    bool completed() const { return m_outcome.completed; }
    // May hold zero bytes.
    const std::vector<char>& body() const { return m_outcome.body; }
    const std::vector<std::string>& headers() const { return m_outcome.headers; }
    const std::string& errorText() const { return m_outcome.error; }

private:
    Request* m_request;
    Outcome m_outcome;
};

}  // namespace http
