/*
 * Runs the engine frame by frame while HTTP requests are in progress and copies each response into
 * a record that can be checked afterwards. A test builds a request with request() or send(), whose
 * callback appends a Seen to `seen`, and then calls stepUntil() until the entries it waits for are
 * there. The engine is reset before and after each test, so one test's engine state does not reach
 * the next.
 */
#pragma once
// Shared fixture of the HTTP tests: a fresh engine per test, frame stepping, and a recorder of
// the callbacks a request receives.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"

// Holds copies of the response's values, so checks made after the callback do not depend on the
// response still existing.
struct Seen {
    std::string tag;
    bool succeeded = false;
    // Differs from 0, the status the tests expect when no HTTP answer came, so an unfilled record
    // stands out.
    int status = -1;
    std::string body;
    std::vector<std::string> headers;
    std::string error;
    std::thread::id thread;
    bool onEngineThread = false;
    uint64_t frame = 0;

    // Compares the whole line exactly, including case and the space after the colon.
    bool hasHeader(const std::string& line) const {
        for (const auto& h : headers) {
            if (h == line) return true;
        }
        return false;
    }
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { engine::resetForTests(); }
    void TearDown() override { engine::resetForTests(); }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static http::Client* client() { return http::Client::getInstance(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director()->mainLoop(1.f / 60.f);
    }

    // Steps frames until cond holds, giving the worker thread time between frames.
    bool stepUntil(const std::function<bool()>& cond, double wallSeconds = 15.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            // The frame comes before the check, so a condition that already holds still costs one
            // frame.
            step();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last check, for a condition that came true during the final sleep.
        return cond();
    }

    // An autoreleased request whose callback appends to `seen`.
    http::Request* request(http::Method method, const std::string& url, const std::string& tag = std::string()) {
        auto* r = http::Request::create();
        r->setMethod(method);
        r->setUrl(url);
        r->setTag(tag);
        // The callback captures the fixture, so it must not run once the fixture is gone;
        // TearDown() resets the engine while `seen` still exists.
        r->setCallback([this](http::Client*, http::Response* response) {
            Seen s;
            s.tag = response->getRequest()->getTag();
            s.succeeded = response->succeeded();
            s.status = response->status();
            s.body.assign(response->body().begin(), response->body().end());
            s.headers = response->headers();
            s.error = response->errorText();
            s.thread = std::this_thread::get_id();
            s.onEngineThread = director()->isEngineThread();
            s.frame = director()->getTotalFrames();
            seen.push_back(s);
        });
        return r;
    }

    // The returned pointer carries no reference for the caller: a test that uses it after stepping
    // frames must retain it first.
    http::Request* send(http::Method method, const std::string& url, const std::string& tag = std::string()) {
        http::Request* r = request(method, url, tag);
        client()->send(r);
        return r;
    }

    std::vector<Seen> seen;
};
