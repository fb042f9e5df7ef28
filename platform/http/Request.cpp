/*
 * Names the HTTP methods and builds requests on the engine's reference-counted base.
 */
#include "http/Request.h"

namespace http {

const char* methodName(Method method) {
    switch (method) {
    case Method::GET: return "GET";
    case Method::POST: return "POST";
    case Method::PUT: return "PUT";
    case Method::DELETE: return "DELETE";
    }
    // Reached only by a value outside the enum, which then reads as GET.
    return "GET";
}

Request::Request() = default;
Request::~Request() = default;

Request* Request::create() {
    auto* request = new Request();
    // Gives up the creating reference, so a caller that keeps the request must retain it.
    request->autorelease();
    return request;
}

void Request::setBody(const char* data, size_t length) {
    if (data == nullptr || length == 0) {
        m_body.clear();
        return;
    }
    m_body.assign(data, data + length);
}

}  // namespace http
