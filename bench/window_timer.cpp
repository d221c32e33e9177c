// window_timer [--linger MS] TITLE PROGRAM [ARGS...]
// Starts PROGRAM and prints how many milliseconds pass until it maps a
// top-level window titled TITLE, then stops it, after MS more milliseconds
// when asked to linger. Run it on an X server without a window manager, where
// top-level windows are the root window's children. Under GNU time -v the
// peak memory reported includes the program's, which this waits for.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    int lingerMilliseconds = 0;
    if (argc > 2 && std::strcmp(argv[1], "--linger") == 0) {
        lingerMilliseconds = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_timer [--linger MS] TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_timer: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify) continue;
        char* name = nullptr;
        if (XFetchName(display, event.xmap.window, &name) && name) {
            const bool match = std::strcmp(name, argv[1]) == 0;
            XFree(name);
            if (match) break;
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.2f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    std::fflush(stdout);
    if (lingerMilliseconds > 0) usleep(static_cast<useconds_t>(lingerMilliseconds) * 1000);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
