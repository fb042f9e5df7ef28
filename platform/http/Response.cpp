/*
 * Keeps the request alive beside its outcome and judges success from completion and status
 * together.
 */
#include "http/Response.h"

#include "http/Request.h"

namespace http {

Response::Response(Request* request, Outcome outcome) : m_request(request), m_outcome(std::move(outcome)) {
    if (m_request != nullptr) {
        m_request->retain();
    }
}

Response::~Response() {
    if (m_request != nullptr) {
        m_request->release();
    }
}

bool Response::succeeded() const {
    // A completed 404 is no success, nor is a 200 whose transfer broke off.
    return m_outcome.completed && m_outcome.status >= 200 && m_outcome.status <= 299;
}

}  // namespace http
