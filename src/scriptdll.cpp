// The resource libraries' script functions.
#include "gamelog.h"
#include "qzlink.h"
#include "qzscrptb.h"
#include "resloc.h"
#include "rthread.h"
#include "scriptfns.h"

#include <string>

namespace {

std::int32_t nextInt() {
    return parseScriptNumberWrapped(QZScriptableObject::nextArg());
}

void fnActivateDLL() {
    const std::string name = QZScriptableObject::nextArg();
    // The name is read in its own statement because C++ leaves open in which order call arguments
    // are evaluated; read inside the call, the number could be taken first.
    activateDLL(name.c_str(), nextInt());
}

void fnCacheDLL() {
    const std::string name = QZScriptableObject::nextArg();
    // One statement for each number fixes the order in which a script passes them: background,
    // permanent, then hard drive.
    const std::int32_t background = nextInt();
    const std::int32_t permanent = nextInt();
    const std::int32_t toHardDrive = nextInt();
    cacheDLL(name.c_str(), background, permanent, toHardDrive);
}

void fnDeactivateAllDLLs() {
    deactivateAllDLLs(nextInt());
}

void fnDeactivateDLL() {
    const std::string name = QZScriptableObject::nextArg();
    deactivateDLL(name.c_str());
}

void fnUncacheAllDLLs() {
    uncacheAllDLLs(nextInt());
}

void fnUncacheDLL() {
    const std::string name = QZScriptableObject::nextArg();
    uncacheDLL(name.c_str());
}

void fnLogMessage() {
    logMessage(kLogMessage, QZScriptableObject::nextArg());
}

void fnSetDebugLevel() {
    setDebugLevel(nextInt());
}

// The function's address travels through the link as a plain pointer, and the captureless lambda
// casts it back to its real type before the call, so one kind of link serves all the functions
// here.
void add(const char* name, void (*function)()) {
    QZLinkToFct link([](void* f) { reinterpret_cast<void (*)()>(f)(); },
                     reinterpret_cast<void*>(function));
    YThread::addKeyword(name, &link);
}

} // namespace

void registerDLLScriptFunctions() {
    add("ActivateDLL", fnActivateDLL);
    add("CacheDLL", fnCacheDLL);
    add("DeactivateAllDLLs", fnDeactivateAllDLLs);
    add("DeactivateDLL", fnDeactivateDLL);
    add("UncacheAllDLLs", fnUncacheAllDLLs);
    add("UncacheDLL", fnUncacheDLL);
}

void registerLogFunctions() {
    add("LogMessage", fnLogMessage);
    add("SetDebugLevel", fnSetDebugLevel);
}
