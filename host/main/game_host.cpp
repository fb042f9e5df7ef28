// game_host: the Android application shell on the desktop. Boots the game through its native
// entry on the platform stand-ins and runs the frame loop, or plays one game headless.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Director.h"
#include "host/Host.h"
#include "host/HostOptions.h"
#include "host/HostPlay.h"
#include "javabridge/Jni.h"

#ifdef GAME_HOST_NATIVE_ENTRY
#include <jni.h>
extern "C" void native_entry(JNIEnv* env);
// Destroys the object the entry holds, in the game's own tear-down order.
extern "C" void native_exit();
#if __has_include("core/CoreConfig.h")
#include "core/CoreConfig.h"
#define GAME_HOST_CORE_CONFIG 1
#endif
#if __has_include("startup/StartupConfig.h")
#include "startup/StartupConfig.h"
#define GAME_HOST_STARTUP_CONFIG 1
#endif
#endif

namespace {

// The run's platform misses, and in strict builds a failed exit when there were any.
int withDiagnostics(host::Host& h, int code) {
    const std::string diags = h.diagnosticsText();
    if (diags.empty()) return code;
    std::cerr << "game_host: platform diagnostics of this run:\n" << diags;
#ifdef PLATFORM_STRICT
    if (code == host::kExitOk) return host::kExitRunFailed;
#endif
    return code;
}

#ifdef GAME_HOST_NATIVE_ENTRY
void applyConfig(host::Host& h) {
    if (!h.configText().empty()) {
#ifdef GAME_HOST_CORE_CONFIG
        applyCoreConfigJson(h.configText());
#endif
#ifdef GAME_HOST_STARTUP_CONFIG
        startupConfig().applyJson(h.configText());
#endif
    }
}

// The launch as the play command drives it: the entry, the application's run.
host::GameEntry gameEntry(host::Host& h) {
    host::GameEntry e;
    e.start = [&h](std::string& why) {
        applyConfig(h);
        native_entry(javabridge::Jni::env());
        engine::Application* app = engine::Application::getInstance();
        if (!app) {
            why = "the native entry made no application object";
            return false;
        }
        if (app->run() != 0) {
            why = "the game's launch failed";
            return false;
        }
        return true;
    };
    e.stop = [] { native_exit(); };
    return e;
}
#endif

int boot(host::Host& h) {
#ifdef GAME_HOST_NATIVE_ENTRY
    applyConfig(h);
    h.noteUnreadableSaves();
    native_entry(javabridge::Jni::env());
    engine::Application* app = engine::Application::getInstance();
    if (!app) {
        std::cerr << "game_host: the native entry made no application object\n";
        return host::kExitRunFailed;
    }
    const bool launched = app->run() == 0;
    h.reportUnreadableSaves();
    if (!launched) {
        std::cerr << "game_host: the game's launch failed\n";
        native_exit();
        h.tearDown();
        return host::kExitRunFailed;
    }
    // The screens the launch passes, as they come (the script's input is printed by the host).
    std::string screen;
    while (!h.shouldStop()) {
        h.frame();
        const std::string now = host::Host::screenName();
        if (!now.empty() && now != screen) {
            char at[32];
            std::snprintf(at, sizeof at, "[%7.1f s] ", h.hostTime());
            std::cout << at << "scene " << now << std::endl;
            screen = now;
        }
        h.progress("running, scene " + screen);
    }
    int code = h.finishRun(host::kExitOk);
    if (host::interrupted()) {
        std::cerr << "game_host: interrupted after " << h.hostTime() << " s of the game\n";
        code = host::kExitInterrupted;
    }
    // The application object goes first, through the entry's holder: its destructor purges the
    // game's singletons, ends the audio player and asks the director to end. The host's
    // tear-down then stops its threads and runs the frame in which the director purges itself.
    native_exit();
    h.tearDown();
    return code;
#else
    (void)h;
    std::cerr << "game_host: this build has no native entry of the game yet; use `game_host play mahjong|shisen ...`\n";
    return host::kExitNoBoot;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    host::HostOptions options;
    std::string error;
    if (!host::parseOptions(args, options, error)) {
        std::cerr << "game_host: " << error << "\n"
                  << "usage: game_host [options] [play mahjong|shisen [play options]]; game_host --help lists them\n";
        return host::kExitBadArguments;
    }
    if (options.help) {
        std::cout << (options.helpPlay ? host::playUsageText() : host::usageText());
        return host::kExitOk;
    }
    if (options.version) {
        std::cout << host::versionText();
        return host::kExitOk;
    }
    if (options.seconds < 0) options.seconds = host::defaultRunSeconds(options, host::kPlayDefaultSeconds);
    host::installInterruptHandler();

    host::Host h(options, std::cout, std::cerr);
    int code = h.setUp();
    if (code != host::kExitOk) return code;
#ifdef GAME_HOST_NATIVE_ENTRY
    const host::GameEntry entry = gameEntry(h);
    code = options.play ? host::runPlay(h, options.playOptions, entry) : boot(h);
#else
    code = boot(h);
#endif
    return withDiagnostics(h, code);
}
