/*
 * Brings the game up, runs its main loop and takes it down again in a fixed order. The log, the
 * data path, the world memory and the warning switches are set up before the system check; the
 * application, script and fonts are made only when that check passes. The closing steps follow the
 * branch, so they run on both paths. Warning switches are kept as global strings and read as
 * numbers.
 */
#include "gamemain.h"

#include "action.h"
#include "app.h"
#include "fontfact.h"
#include "gamecfg.h"
#include "gamelog.h"
#include "gamerand.h"
#include "hooks.h"
#include "qzalert.h"
#include "qzsys.h"
#include "ranswer.h"
#include "rcharctr.h"
#include "resloc.h"
#include "rsport.h"
#include "scriptglb.h"
#include "sndbyid.h"
#include "syscheck.h"
#include "worldmem.h"
#include "worldprop.h"

#include <cstring>

#include "win/startup.h"

namespace {

std::int32_t readSwitch(const char* name) {
    // Starts empty, so a buffer left untouched reads as 0.
    char value[kPropertyValueSize] = "";
    getGlobalString(name, value);
    return parseScriptNumberWrapped(value);
}

void writeSwitch(const char* name, const char* value) {
    setGlobalString(name, value);
}

// Every message put in front of the player is in the log too.
void logShownMessage(const char* text, const char* caption) {
    if (!caption || std::strcmp(caption, "Alert") == 0)
        logFormat(kLogMessage, "Alert: %s", text ? text : "");
    else
        logFormat(kLogMessage, "Alert (%s): %s", caption, text ? text : "");
}

} // namespace

int gameMain() {
    installStartupHooks();
    setLogBaseDirectoryHook(getBaseDirectory);
    startLogging();
    QZAlertSetHook(logShownMessage);
    // Asked for after startLogging, since working out the path writes a log line and startLogging
    // empties the file.
    setDataFilePath(getDataFilePath());
    startWorldMemory();
    setWarningSwitches({readSwitch, writeSwitch});
    win::startupMark("data file read");

    int status = 0;
    std::int32_t displayMode = 2;
    if (checkSystem(&displayMode)) {
        win::startupMark("system checked");
        gameSrand(QZSysMilliseconds());
        initResourceLocator();
        win::startupMark("resources found");
        appInit(displayMode);
        win::startupMark("application made");
        installFontHook();
        installSoundHooks();
        RAnswer::registerGlobalFunctions();
        // A failed registration changes just the exit status: the main loop still runs and the
        // full teardown follows. A refused system check leaves the status at 0.
        if (!registerScriptGlobals())
            status = 1;
        win::startupMark("script started");
        FontFactory::startup();
        installGameFontSubstitutions();
        appRun();
        unregisterScriptGlobals();
        FontFactory::shutdown();
        Action::clearRegistry();
        RCharacter::clearSpeechRecords();
        RScenePort::killBackgroundMusic();
        releaseSoundHandles();
        appTerm();
    }

    // Always, also after a refusal: the data file, the libraries, the log.
    setWarningSwitches({});
    stopWorldMemory();
    releaseResourceFiles();
    QZAlertSetHook(nullptr);
    stopLogging();
    return status;
}
