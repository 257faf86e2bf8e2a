#include "datasave.h"

#include "win/files.h"
#include "win/threads.h"
#include "win/user.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {

struct Job {
    std::string target;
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
            const win::DWORD error = replaceFileNow(job.target, job.bytes);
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

win::DWORD replaceFileNow(const std::string& target, const std::string& bytes) {
    // The code of the call that just failed (never 0: a failure is never taken for success).
    const auto failure = [] {
        const win::DWORD code = win::GetLastError();
        return code ? code : win::ERROR_IO_DEVICE;
    };
    const std::string temp = target + ".tmp";
    // The new file keeps the old one's permissions.
    win::HANDLE old =
        win::CreateFileA(target.c_str(), 0, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                         win::OPEN_EXISTING, 0, nullptr);
    win::HANDLE file = win::CreateFileA(temp.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                        win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL,
                                        old == win::INVALID_HANDLE_VALUE ? nullptr : old);
    const win::DWORD opened = file == win::INVALID_HANDLE_VALUE ? failure() : 0;
    if (old != win::INVALID_HANDLE_VALUE)
        win::CloseHandle(old);
    if (opened)
        return opened;
    win::DWORD error = 0;
    for (std::size_t done = 0; !error && done < bytes.size();) {
        const auto count =
            static_cast<win::DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        win::DWORD written = 0;
        if (!win::WriteFile(file, bytes.data() + done, count, &written, nullptr))
            error = failure();
        else if (written == 0)
            error = win::ERROR_DISK_FULL; // nothing more fits
        done += written;
    }
    if (!error && !win::FlushFileBuffers(file))
        error = failure();
    if (!win::CloseHandle(file) && !error)
        error = failure();
    if (!error && !win::MoveFileExA(temp.c_str(), target.c_str(),
                                    win::MOVEFILE_REPLACE_EXISTING | win::MOVEFILE_WRITE_THROUGH))
        error = failure();
    if (error)
        win::DeleteFileA(temp.c_str());
    return error;
}

void saveFileInBackground(std::string target, std::string bytes) {
    Saver* s = saver();
    if (!s) {
        // No thread to be had: the save is made here, and reported as the writer would.
        const win::DWORD error = replaceFileNow(target, bytes);
        gDirectResults.push_back({std::move(target), error});
        return;
    }
    {
        Locked held(*s);
        if (!s->queue.empty() && s->queue.back().target == target) {
            // Not begun yet: the newer bytes take its place.
            s->queue.back().bytes = std::move(bytes);
        } else {
            s->queue.push_back({std::move(target), std::move(bytes)});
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
