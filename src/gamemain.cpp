#include "gamemain.h"

#include "action.h"
#include "app.h"
#include "fontfact.h"
#include "gamecfg.h"
#include "gamelog.h"
#include "gamerand.h"
#include "qzsys.h"
#include "ranswer.h"
#include "rcharctr.h"
#include "rcontain.h"
#include "resloc.h"
#include "rsport.h"
#include "scriptglb.h"
#include "sndbyid.h"
#include "syscheck.h"
#include "worldmem.h"
#include "worldprop.h"

#include "win/startup.h"

namespace {

std::int32_t readSwitch(const char* name) {
    char value[kPropertyValueSize] = "";
    getGlobalString(name, value);
    return parseScriptNumber(value);
}

void writeSwitch(const char* name, const char* value) {
    setGlobalString(name, value);
}

} // namespace

void gameMain() {
    installStartupHooks();
    setLogBaseDirectoryHook(getBaseDirectory);
    startLogging();
    setDataFilePath(getDataFilePath());
    startWorldMemory();
    setWarningSwitches({readSwitch, writeSwitch});
    win::startupMark("data file read");

    std::int32_t displayMode = 2;
    if (checkSystem(&displayMode)) {
        win::startupMark("system checked");
        gameSrand(QZSysMilliseconds());
        initResourceLocator();
        win::startupMark("resources found");
        appInit(displayMode);
        win::startupMark("application made");
        FontFactory::setNFNTURL(loadFontResource);
        installSoundHooks();
        RAnswer::setSoundURLEx(playSoundById);
        RAnswer::setStopSoundURL(killSoundByHandle);
        RContainer::setSoundURLEx(playSoundById);
        RContainer::setStopSoundURL(killSoundByHandle);
        RAnswer::registerGlobalFunctions();
        registerScriptGlobals();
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
    stopLogging();
}
