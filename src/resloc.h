// The resource locator: finds the content's resource libraries at start-up (search
// directories, "resource.map" or a scan of the folder), reads "audio.map", gives the typed
// loaders that turn a resource number into a stream, the library operations of the scripts,
// and releases every library at shutdown.
#pragma once

#include <cstdint>
#include <vector>

#include "resmap.h"

class QZIStream;

// The start-up sequence. When no library is found at all it shows TEXT 1026 and ends the
// process with status 0.
void initResourceLocator();
// The same without the ending: false when no library is known.
bool locateResources();

// A stream on (id, type) or null, with the alert and the error when the id is bad or no
// active library holds it, and the loading line in the log. bufferSize: -1 whole, 0 chunks.
QZIStream* loadTypedResource(std::int32_t id, const char* type, std::int32_t bufferSize);
// The typed loaders.
QZIStream* loadAnimationResource(std::int16_t id); // "ASEQ", whole
QZIStream* loadPaletteResource(std::int16_t id);   // "RRGB", whole
QZIStream* loadFontResource(std::int16_t id);      // "NFNT", whole
// "WAVE", in chunks when the id is a marked speech sound, else whole.
QZIStream* loadAnimationSound(std::int16_t id);
// "WAVE" as the caller asks.
QZIStream* loadSoundStream(std::int16_t id, std::int32_t bufferSize);
// "ASEQ" whole, straight from the resource manager: no checks, no log line.
QZIStream* loadCursorStream(std::int16_t id);

// The speech sounds to stream rather than load whole.
void markSpeechSound(std::int16_t id);
void forgetSpeechSound(std::int16_t id);
bool isSpeechSoundMarked(std::int16_t id);

// What "audio.map" gave, in file order, for the characters' speech table.
const std::vector<SpeechRecord>& speechRecords();

// Library operations behind the script functions; names are compared in lower case.
void activateDLL(const char* name, std::int32_t permanent);
void cacheDLL(const char* name, std::int32_t background, std::int32_t permanent,
              std::int32_t toHardDrive);
void deactivateDLL(const char* name);
void deactivateAllDLLs(std::int32_t force);
void uncacheDLL(const char* name);
void uncacheAllDLLs(std::int32_t force);

// The shutdown step: every library uncached, deactivated and let go.
void releaseResourceFiles();

// What the locator knows of a library (tests): whether it has a record, and its flags.
struct ResourceRecordState {
    bool known = false;
    bool active = false;
    bool activePermanent = false;
    bool cachePermanent = false;
};
ResourceRecordState resourceRecordState(const char* name);
std::int32_t resourceRecordCount();
