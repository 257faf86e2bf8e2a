/*
 * Fills the class-wide hook slots of the game's classes with free functions for loading resources,
 * finding cursors, playing and stopping sounds, and reporting destruction. An install function
 * stores function pointers or links in static slots, and its remove function puts null back.
 * Cursor and delete hooks each go through one helper that takes the value as a parameter, so
 * installing and removing cover the same classes. Small adapters turn a link's untyped argument
 * into the typed call a service expects.
 */
#include "hooks.h"

#include "action.h"
#include "animact.h"
#include "app.h"
#include "deathint.h"
#include "efwindow.h"
#include "fontfact.h"
#include "gameutil.h"
#include "qzanim.h"
#include "qzlink.h"
#include "qzmulti.h"
#include "qzscrptb.h"
#include "ranim.h"
#include "ranswer.h"
#include "rbackpk.h"
#include "rcharctr.h"
#include "rcontain.h"
#include "resloc.h"
#include "rhotspot.h"
#include "rmap.h"
#include "rpentgm.h"
#include "rpuzzle.h"
#include "rquibbit.h"
#include "rsellist.h"
#include "rsmkmov.h"
#include "rsport.h"
#include "rtext.h"
#include "rtrigger.h"
#include "rworldpt.h"
#include "sndact.h"
#include "sndbyid.h"
#include "syscheck.h"

#include <new>

namespace {

// The standard allocator calls this again after each return until the allocation succeeds, so a
// return is useful only if memory was freed.
void newHandler() {
    outOfMemoryHandler();
}

// The characters' speech links: called with a pointer to the sound id.
void speechLoadedWhole(void* id) {
    // The id is read through the pointer during the call, so the sender must pass the address of a
    // 16-bit value, not a number packed into the pointer.
    forgetSpeechSound(*static_cast<const std::int16_t*>(id));
}
void speechStreamed(void* id) {
    markSpeechSound(*static_cast<const std::int16_t*>(id));
}

// Serves the destroy hook, which is a plain function pointer; the delete hooks are links and use
// the untyped lambda in installDeleteHooks.
void reportDeath(QZScriptableObject* dying) {
    notifyObjectDeath(dying);
}

// The classes that tell the death-interest registry of their destruction through a delete
// hook of their own.
void setDeleteHooks(const QZLink* hook) {
    // Null empties the slot in all nine classes. A class added here is covered by both installing
    // and removing.
    Action::setDeleteHook(hook);
    QZMultiTrinket::setDeleteHook(hook);
    RAnimation::setDeleteHook(hook);
    RAnimationTrigger::setDeleteHook(hook);
    RHotSpot::setDeleteHook(hook);
    RPuzzle::setDeleteHook(hook);
    RText::setDeleteHook(hook);
    RTrigger::setDeleteHook(hook);
    RWorldPort::setDeleteHook(hook);
}

void setCursorHooks(QZCursor* (*cursor)(std::int16_t)) {
    RAnimation::setCursorURL(cursor);
    RBackPack::setCursorURL(cursor);
    RCharacter::setCursorURL(cursor);
    RHotSpot::setCursorURL(cursor);
    RPentominoGame::setCursorURL(cursor);
}

} // namespace

void installStartupHooks() {
    EffectsWindow::setPaletteFilter(brightenPalette);
    RSmackerMovie::paletteFilter = brightenPalette;
    // The handler is process-wide; the previous one, which this call returns, is dropped.
    std::set_new_handler(newHandler);
}

void installResourceHooks() {
    EffectsWindow::setBackgroundURL(loadAnimationResource);
    EffectsWindow::setPaletteURL(loadPaletteResource);
    QZAnimation::sourceURL = loadAnimationResource;
    QZAnimation::soundURL = loadAnimationSound;
    RSelList::fontURL = loadSelectionListFont;
    AnimAction::setSourceURL(loadAnimationResource);
    SoundAction::setStreamURL(loadSoundStream);
    // Both links are locals, so the addresses passed below are valid only until this function
    // returns.
    const QZLinkToFct whole(speechLoadedWhole), streamed(speechStreamed);
    RCharacter::setSpeechLoadWholeLink(&whole);
    RCharacter::setSpeechStreamLink(&streamed);
    RScenePort::setStreamURL(loadSoundStream);
}

void removeResourceHooks() {
    // The effects window's and the actions' loaders stay: nothing calls them any more.
    QZAnimation::sourceURL = nullptr;
    QZAnimation::soundURL = nullptr;
    RSelList::fontURL = nullptr;
    RCharacter::setSpeechLoadWholeLink(nullptr);
    RCharacter::setSpeechStreamLink(nullptr);
    RScenePort::setStreamURL(nullptr);
}

void installCursorHooks() {
    setCursorHooks(getCursor);
}

void removeCursorHooks() {
    setCursorHooks(nullptr);
}

void installFontHook() {
    FontFactory::setNFNTURL(loadFontResource);
}

void installSoundHooks() {
    // Every class that plays sounds by id: the six play hooks, then the six stop hooks.
    const auto play =
        static_cast<std::int32_t (*)(std::int16_t, const QZLink*, std::int32_t)>(playSoundById);
    // The explicit signature in the cast fixes which function is meant even if the name is
    // overloaded, which auto alone could not settle.
    RAnswer::setSoundURLEx(play);
    RContainer::setSoundURLEx(play);
    RQuibbit::setSoundURLEx(play);
    RMap::setSoundURLEx(play);
    RPentominoGame::setSoundURLEx(play);
    RTrigger::setSoundURLEx(play);
    // The same six classes as above, so that a class given a way to start sounds also has one to
    // stop them.
    RAnswer::setStopSoundURL(killSoundByHandle);
    RContainer::setStopSoundURL(killSoundByHandle);
    RQuibbit::setStopSoundURL(killSoundByHandle);
    RMap::setStopSoundURL(killSoundByHandle);
    RPentominoGame::setStopSoundURL(killSoundByHandle);
    RTrigger::setStopSoundURL(killSoundByHandle);
}

void installDeleteHooks() {
    QZScriptableObject::destroyHook = reportDeath;
    // The lambda captures nothing and can therefore become a plain function pointer. The link
    // itself ends with this function.
    const QZLinkToFct notify([](void* dying) { notifyObjectDeath(dying); });
    setDeleteHooks(&notify);
}

void removeDeleteHooks() {
    // Taken out in the reverse order of installing.
    setDeleteHooks(nullptr);
    QZScriptableObject::destroyHook = nullptr;
}
