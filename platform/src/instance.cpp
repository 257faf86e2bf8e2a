// Finding the window of another copy of the program: a top-level window listens
// on a per-user socket named after its class, so FindWindowA in a second copy
// finds it, and the messages that bring it to the front reach it.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "user_internal.h"
#include "win/instance.h"

namespace win {

namespace {

// A class name is hashed to a socket path that every copy computes alike. One copy listens there
// through instanceListen; another connects through findWindowOfOtherCopy or instanceFind and gets
// a Remote pointer cast to HWND, which instanceIsRemote recognises and instanceSend writes to. On
// the listening side, instanceFds supplies the descriptors to wait on, instanceReadable notes that
// one is ready, and instancePoll accepts clients and passes their messages to handle. The lists
// and flags are plain globals without locks, so these calls belong on one thread.
int gEnabled = -1; // -1: by default (on unless headless or BRIVAL_SINGLE_INSTANCE=0)

bool enabled() {
    if (gEnabled >= 0)
        return gEnabled == 1;
    const char* env = std::getenv("BRIVAL_SINGLE_INSTANCE");
    if (env && std::strcmp(env, "0") == 0)
        return false;
    return std::strcmp(host().name(), "headless") != 0;
}

std::string socketPath(const std::string& className) {
    // FNV-1a of the class name keeps the path short and free of odd characters.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : className)
        h = (h ^ c) * 1099511628211ull;
    char name[64];
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (dir && *dir) {
        std::snprintf(name, sizeof name, "/brival-%016llx.sock",
                      static_cast<unsigned long long>(h));
        base = dir;
    } else {
        // The fallback directory is shared between users, so the user id in the name keeps their
        // sockets apart.
        std::snprintf(name, sizeof name, "/brival-%u-%016llx.sock", static_cast<unsigned>(getuid()),
                      static_cast<unsigned long long>(h));
        base = "/tmp";
    }
    return base + name;
}

bool fillAddress(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    // The terminator must fit as well, so a path exactly as long as sun_path is refused.
    if (path.size() >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Answers -1 with errno EACCES when the listener is another user's.
int connectTo(const std::string& path) {
    sockaddr_un a;
    if (!fillAddress(path, a))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // close may overwrite errno, and instanceListen needs the error of connect to recognise a
        // dead socket.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    ucred peer{};
    socklen_t n = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &n) != 0 || peer.uid != getuid()) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Owns the listening descriptor, the socket file at path and the accepted connections;
// instanceStopListening releases them all.
struct Listener {
    int fd;
    std::string path;
    HWND hwnd;
    std::vector<int> clients;
};
std::vector<Listener>& listeners() {
    static auto* v = new std::vector<Listener>();
    return *v;
}

struct Remote {
    int fd;
};
// The pointers given out as window handles. Lookup compares only their values, so any HWND can be
// tested without being dereferenced.
std::unordered_set<Remote*>& remotes() {
    static auto* s = new std::unordered_set<Remote*>();
    return *s;
}

// Sent as raw bytes in the machine's own order, which works because both ends run on one machine;
// both copies must agree on this layout.
struct Wire {
    std::uint32_t message;
    std::uint32_t wParam;
};

void handle(HWND hwnd, const Wire& w) {
    // The system uses the low four bits of this wParam, so they are masked off: 0xF122 still
    // counts as SC_RESTORE, 0xF120.
    if (w.message == WM_SYSCOMMAND && (w.wParam & 0xFFF0) == SC_RESTORE) {
        if (IsIconic(hwnd))
            ShowWindow(hwnd, SW_RESTORE);
    } else if (w.message == WM_ACTIVATEAPP) {
        host().raise();
    }
}

} // namespace

std::string singleInstanceSocketPath(LPCSTR className) {
    return socketPath(className ? className : "");
}

void setSingleInstanceEnabled(bool on) {
    gEnabled = on ? 1 : 0;
}

HWND findWindowOfOtherCopy(LPCSTR className) {
    // Connects without checking whether this process listens on the path itself; instanceFind does
    // check.
    if (!className || !enabled())
        return nullptr;
    int fd = connectTo(socketPath(className));
    if (fd < 0)
        return nullptr;
    auto* r = new Remote{fd};
    remotes().insert(r);
    return reinterpret_cast<HWND>(r);
}

namespace detail {

void instanceListen(const std::string& className, HWND hwnd) {
    if (!enabled())
        return;
    // One listener serves a path, so a second window of the same class leaves the first as the
    // target.
    for (const Listener& l : listeners())
        if (l.path == socketPath(className))
            return;
    std::string path = socketPath(className);
    sockaddr_un a;
    if (!fillAddress(path, a))
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // A socket left by a copy that died: nobody answers on it.
        int other = errno == EADDRINUSE ? connectTo(path) : -1;
        // Only a refused connection shows that the socket file is dead. If a copy answers, the
        // listener is another user's, or bind failed for another reason, the file stays and this
        // window goes without a listener.
        if (other >= 0 || errno != ECONNREFUSED) {
            if (other >= 0)
                close(other);
            close(fd);
            return;
        }
        // bind fails while the name exists, even with nobody listening, so the dead file must go
        // first.
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return;
        }
    }
    if (listen(fd, 4) != 0) {
        close(fd);
        unlink(path.c_str());
        return;
    }
    listeners().push_back(Listener{fd, path, hwnd, {}});
}

void instanceStopListening(HWND hwnd) {
    auto& v = listeners();
    for (auto it = v.begin(); it != v.end();) {
        if (it->hwnd != hwnd) {
            ++it;
            continue;
        }
        for (int c : it->clients)
            close(c);
        close(it->fd);
        // Removing the name lets the next copy bind at once, without probing for a dead socket.
        unlink(it->path.c_str());
        it = v.erase(it);
    }
}

HWND instanceFind(const std::string& className) {
    if (!enabled())
        return nullptr;
    // A path this process listens on leads to its own window, not to another copy.
    for (const Listener& l : listeners())
        if (l.path == socketPath(className))
            return nullptr;
    int fd = connectTo(socketPath(className));
    if (fd < 0)
        return nullptr;
    auto* r = new Remote{fd};
    remotes().insert(r);
    return reinterpret_cast<HWND>(r);
}

bool instanceIsRemote(HWND hwnd) {
    return hwnd && !remotes().empty() && remotes().count(reinterpret_cast<Remote*>(hwnd));
}

void instanceSend(HWND remote, UINT message, WPARAM wParam) {
    // The cast is unchecked, so the handle must be one that instanceIsRemote accepts.
    auto* r = reinterpret_cast<Remote*>(remote);
    Wire w{message, static_cast<std::uint32_t>(wParam)};
    // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE that
    // would end the process. The result is dropped, so a failed message is lost without notice.
    ssize_t n = send(r->fd, &w, sizeof w, MSG_NOSIGNAL);
    (void)n;
}

namespace {

std::uint64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// Set when the main loop's yield saw a socket readable; lastWaited: when it last waited on
// them. A loop too busy to yield looks at the sockets itself now and then.
bool gReadable = false;
std::uint64_t gLastWaited = 0;
constexpr std::uint64_t kBusyCheckMs = 100;

} // namespace

int instanceFds(pollfd* out, int max) {
    int n = 0;
    for (const Listener& l : listeners()) {
        if (n < max)
            out[n++] = pollfd{l.fd, POLLIN, 0};
        for (int c : l.clients)
            if (n < max)
                out[n++] = pollfd{c, POLLIN, 0};
    }
    // Asking for the descriptors counts as waiting on them and puts off the check that
    // instancePoll makes itself.
    if (n > 0)
        gLastWaited = nowMs();
    return n;
}

void instanceReadable() {
    gReadable = true;
}

void instancePoll() {
    if (listeners().empty())
        return;
    // With nothing reported readable, the sockets are checked at most every 100 ms: after a wait
    // at 1000, a call at 1060 returns and one at 1100 polls.
    if (!gReadable) {
        const std::uint64_t now = nowMs();
        if (now - gLastWaited < kBusyCheckMs)
            return; // the yield waits on the sockets: nothing came
        gLastWaited = now;
        pollfd fds[16];
        const int n = instanceFds(fds, 16);
        if (poll(fds, static_cast<nfds_t>(n), 0) <= 0)
            return;
    }
    // Cleared before the sockets are read, so a report that arrives while messages are handled is
    // kept for the next call.
    gReadable = false;
    for (Listener& l : listeners()) {
        // The listening socket is non-blocking, so accept4 fails and ends the loop once no
        // connection is waiting.
        for (;;) {
            int c = accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0)
                break;
            ucred peer{};
            socklen_t n = sizeof peer;
            if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &n) != 0 || peer.uid != getuid()) {
                close(c); // only the user's own copies may ask
                continue;
            }
            l.clients.push_back(c);
        }
        for (auto it = l.clients.begin(); it != l.clients.end();) {
            Wire w;
            ssize_t n = recv(*it, &w, sizeof w, MSG_DONTWAIT);
            if (n == static_cast<ssize_t>(sizeof w)) {
                HWND h = l.hwnd;
                handle(h, w);
                continue; // more may follow
            }
            // A result of 0 means that the other end closed. EAGAIN and EWOULDBLOCK only mean that
            // nothing has come yet, so those clients stay.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                close(*it);
                it = l.clients.erase(it);
                continue;
            }
            ++it;
        }
    }
}

} // namespace detail

} // namespace win
