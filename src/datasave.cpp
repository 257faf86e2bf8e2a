#include "datasave.h"

#include "win/files.h"
#include "win/threads.h"
#include "win/user.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

ssize_t realWrite(int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int realSync(int fd) {
    return ::fsync(fd);
}
std::atomic<FileWriteCall> gWrite{realWrite};
std::atomic<FileSyncCall> gSync{realSync};

struct Job {
    std::string target;
    std::string host;
    std::string bytes;
};

// The writer's state, shared by the main thread and the writer under the lock. It is made
// on first use and freed by stopFileSaver only, so an exit with a save in flight leaves the
// writer nothing freed under it.
struct Saver {
    win::CRITICAL_SECTION lock;
    win::HANDLE thread = nullptr;
    win::HANDLE work = nullptr; // auto-reset: a save or the stop waits
    win::HANDLE idle = nullptr; // manual-reset: nothing waits or is being written
    std::deque<Job> queue;
    std::vector<FileSaveResult> results;
    bool stopping = false;
};
Saver* gSaver = nullptr;
// Saves made on the main thread when no writer thread could be started.
std::vector<FileSaveResult> gDirectResults;

class Locked {
public:
    explicit Locked(Saver& s) : s(s) { win::EnterCriticalSection(&s.lock); }
    ~Locked() { win::LeaveCriticalSection(&s.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Saver& s;
};

win::DWORD writerMain(void* parameter) {
    Saver& s = *static_cast<Saver*>(parameter);
    for (;;) {
        win::WaitForSingleObject(s.work, win::INFINITE);
        for (;;) {
            Job job;
            {
                Locked held(s);
                if (s.queue.empty()) {
                    win::SetEvent(s.idle);
                    if (s.stopping)
                        return 0;
                    break;
                }
                job = std::move(s.queue.front());
                s.queue.pop_front();
            }
            int error = replaceFileNow(job.host, job.bytes);
            {
                Locked held(s);
                s.results.push_back({std::move(job.target), error});
            }
            // The main loop takes the result at its next turn.
            win::wakeYield();
        }
    }
}

// The writer, started when it is not running; null when no thread can be made.
Saver* saver() {
    if (gSaver)
        return gSaver;
    auto* s = new Saver;
    win::InitializeCriticalSection(&s->lock);
    s->work = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    s->idle = win::CreateEventA(nullptr, win::TRUE, win::TRUE, nullptr);
    if (s->work && s->idle)
        s->thread = win::CreateThread(nullptr, 0, writerMain, s, 0, nullptr);
    if (!s->thread) {
        if (s->work)
            win::CloseHandle(s->work);
        if (s->idle)
            win::CloseHandle(s->idle);
        win::DeleteCriticalSection(&s->lock);
        delete s;
        return nullptr;
    }
    gSaver = s;
    return s;
}

} // namespace

int replaceFileNow(const std::string& host, const std::string& bytes) {
    const FileWriteCall write = gWrite.load();
    const FileSyncCall sync = gSync.load();
    std::string temp = host + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    // The new file keeps the old one's permissions.
    struct stat old;
    if (::stat(host.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    int error = 0;
    std::size_t done = 0;
    while (!error && done < bytes.size()) {
        errno = 0;
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno ? errno : EIO;
        else if (n == 0)
            error = ENOSPC; // nothing more fits
        else
            done += static_cast<std::size_t>(n);
    }
    if (!error && sync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error)
        error = errno ? errno : EIO;
    if (!error && ::rename(temp.c_str(), host.c_str()) != 0)
        error = errno ? errno : EIO;
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk with its folder.
    std::string folder = host.substr(0, host.find_last_of('/') + 1);
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        sync(dir);
        ::close(dir);
    }
    return 0;
}

void saveFileInBackground(std::string target, std::string hostPath, std::string bytes) {
    Saver* s = saver();
    if (!s) {
        // No thread to be had: the save is made here, and reported as the writer would.
        int error = replaceFileNow(hostPath, bytes);
        gDirectResults.push_back({std::move(target), error});
        return;
    }
    {
        Locked held(*s);
        if (!s->queue.empty() && s->queue.back().target == target) {
            // Not begun yet: the newer bytes take its place.
            s->queue.back().host = std::move(hostPath);
            s->queue.back().bytes = std::move(bytes);
        } else {
            s->queue.push_back({std::move(target), std::move(hostPath), std::move(bytes)});
        }
        win::ResetEvent(s->idle);
    }
    win::SetEvent(s->work);
}

std::vector<FileSaveResult> takeFinishedSaves() {
    std::vector<FileSaveResult> out;
    out.swap(gDirectResults);
    if (Saver* s = gSaver) {
        Locked held(*s);
        for (FileSaveResult& r : s->results)
            out.push_back(std::move(r));
        s->results.clear();
    }
    return out;
}

bool fileSavesPending() {
    Saver* s = gSaver;
    return s && win::WaitForSingleObject(s->idle, 0) != win::WAIT_OBJECT_0;
}

void waitForFileSaves() {
    if (Saver* s = gSaver)
        win::WaitForSingleObject(s->idle, win::INFINITE);
}

void stopFileSaver() {
    Saver* s = gSaver;
    if (!s)
        return;
    {
        Locked held(*s);
        s->stopping = true;
    }
    win::SetEvent(s->work);
    win::WaitForSingleObject(s->thread, win::INFINITE);
    win::CloseHandle(s->thread);
    win::CloseHandle(s->work);
    win::CloseHandle(s->idle);
    win::DeleteCriticalSection(&s->lock);
    gSaver = nullptr;
    delete s;
}

void setFileSaveCalls(FileWriteCall write, FileSyncCall sync) {
    gWrite.store(write ? write : realWrite);
    gSync.store(sync ? sync : realSync);
}
