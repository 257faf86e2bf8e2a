// Whole files written safely, off the main loop: the bytes go to a temporary file beside the
// target (every write checked), are flushed to the disk and moved over the target with the
// move itself flushed (the platform's MoveFileExA write-through); on any failure the old
// file stays as it was. One writer thread takes the saves in the order given; a save whose
// target already waits for its turn replaces the waiting one. Saves are given and their
// results taken on the main thread. Paths are in Windows form; tests slow or fail the disk
// with win::setHostFileCallsForTesting.
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

struct FileSaveResult {
    std::string target;   // as given
    win::DWORD error = 0; // 0 when the file was replaced, else the GetLastError code
};

// Hands the bytes for the file to the writer thread, which starts on first use.
void saveFileInBackground(std::string target, std::string bytes);
// The results of the saves finished since the last call, in order.
std::vector<FileSaveResult> takeFinishedSaves();
// True while a save waits or is being written.
bool fileSavesPending();
// Blocks until every save given so far is finished.
void waitForFileSaves();
// Waits for the saves, then ends the writer thread.
void stopFileSaver();

// Writes the file at once on the calling thread: 0, or the GetLastError code of the failure.
win::DWORD replaceFileNow(const std::string& target, const std::string& bytes);
