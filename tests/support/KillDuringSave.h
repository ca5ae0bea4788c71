#pragma once

// Kills a child process that saves over and over at a moment a save of it is likely under
// way: after a random while, or, given an inotify descriptor watching the save's folder,
// at once on one of the first few changes it shows (a name made or moved in, a file
// written), so that kills land inside the writing itself as often as between saves.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

// A descriptor that shows the changes to a folder's names and files, or -1.
inline int WatchFolder(const char* folder) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0 && ::inotify_add_watch(watch, folder, IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0) {
        ::close(watch);
        return -1;
    }
    return watch;
}

// Forgets the changes shown so far.
inline void DrainWatch(int watch) {
    alignas(inotify_event) char events[4096];
    while (watch >= 0 && ::read(watch, events, sizeof events) > 0) {
    }
}

inline void KillDuringSave(pid_t child, int watch, std::mt19937& random) {
    if (watch < 0) {
        ::usleep(std::uniform_int_distribution<useconds_t>(100, 4000)(random));
    } else {
        int skip = std::uniform_int_distribution<int>(0, 3)(random);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        alignas(inotify_event) char events[4096];
        while (skip >= 0 && std::chrono::steady_clock::now() < until) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got && skip >= 0;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                --skip;
            }
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
