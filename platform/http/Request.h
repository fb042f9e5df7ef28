#pragma once
// One HTTP request as the game builds it: URL, method, body bytes, extra header lines,
// a completion callback, a tag and an opaque user pointer.

#include <functional>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace http {

class Client;
class Response;

enum class Method { GET, POST, PUT, DELETE };

const char* methodName(Method method);

class Request : public engine::Ref {
public:
    using Callback = std::function<void(Client*, Response*)>;

    Request();
    ~Request() override;

    // Autoreleased; the client retains what it is sent.
    static Request* create();

    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }

    void setMethod(Method method) { m_method = method; }
    Method getMethod() const { return m_method; }

    // The bytes are copied as given: no terminator is added, zero bytes are kept.
    void setBody(const char* data, size_t length);
    const std::vector<char>& getBody() const { return m_body; }

    // Whole header lines ("Name: value"); none by default.
    void setHeaders(std::vector<std::string> headers) { m_headers = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return m_headers; }

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    const Callback& getCallback() const { return m_callback; }

    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }

    void setUserData(void* userData) { m_userData = userData; }
    void* getUserData() const { return m_userData; }

private:
    std::string m_url;
    Method m_method = Method::GET;
    std::vector<char> m_body;
    std::vector<std::string> m_headers;
    Callback m_callback;
    std::string m_tag;
    void* m_userData = nullptr;
};

}  // namespace http
