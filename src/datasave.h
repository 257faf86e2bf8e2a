// Whole files written safely, off the main loop: the bytes go to a temporary file beside the
// target (every write checked), are flushed to the disk, renamed over the target, and the
// folder is flushed; on any failure the old file stays as it was. One writer thread takes
// the saves in the order given; a save whose target already waits for its turn replaces
// the waiting one. Saves are given and their results taken on the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

struct FileSaveResult {
    std::string target; // as given
    int error = 0;      // 0 when the file was replaced, else the errno of the failure
};

// Hands the bytes for the host path to the writer thread, which starts on first use.
void saveFileInBackground(std::string target, std::string hostPath, std::string bytes);
// The results of the saves finished since the last call, in order.
std::vector<FileSaveResult> takeFinishedSaves();
// True while a save waits or is being written.
bool fileSavesPending();
// Blocks until every save given so far is finished.
void waitForFileSaves();
// Waits for the saves, then ends the writer thread.
void stopFileSaver();

// Writes the file at once on the calling thread: 0, or the errno of the failure.
int replaceFileNow(const std::string& hostPath, const std::string& bytes);

// The system calls of the write, replaceable to inject failures and delays (null: the real
// one). The writer thread calls them; change them while no save is pending.
using FileWriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t count);
using FileSyncCall = int (*)(int fd);
void setFileSaveCalls(FileWriteCall write, FileSyncCall sync);
