// The script animation (an animation with a per-frame notification, free user data, class
// default cursors and a script factory) and the animation trigger, a timer that fires
// "newFrame" a number of times per second from a task of the main loop.
#pragma once

#include <cstdint>
#include <string>

#include "qzanim.h"
#include "qzhook.h"
#include "qzlist.h"
#include "qzscrptb.h"

class QZCursor;
class QZLink;
class QZRes;
class QZTask;

class RAnimation : public QZAnimation {
public:
    RAnimation(QZIStream* stream, std::int32_t x, std::int32_t y, QZTrinketWindow* window);
    RAnimation(QZRes* res, std::int32_t x, std::int32_t y, QZTrinketWindow* window);
    RAnimation(const RAnimation& other);
    ~RAnimation() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    // Only on == 1 switches the notification on; any value is stored. The listener (cloned,
    // may be null) replaces the one held and is called with the animation at every advance.
    void setFrameNotification(std::int32_t on, const QZLink* listener);
    std::int32_t isFrameNotificationOn() const { return frameNotification; }
    void onFrame();
    void setCursor();
    const char* getUserData() const { return userData ? userData->c_str() : ""; }

    using CursorURL = QZCursor* (*)(std::int16_t id);
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static void setCursorURL(CursorURL url) { cursorURL.set(url); }
    static CursorURL getCursorURL() { return cursorURL.get(); }
    static void setDefaultPressCursor(QZCursor* c) { defaultPress = c; }
    static void setDefaultHoverCursor(QZCursor* c) { defaultHover = c; }
    static QZCursor* getDefaultPressCursor() { return defaultPress; }
    static QZCursor* getDefaultHoverCursor() { return defaultHover; }
    static QZScriptableObject* create();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void initCommon();
    void setNotification(void* v);
    void getHeight(void* b);
    void setUserDataText(void* v);
    void getWidth(void* b);
    void scriptHide();
    void scriptPaint();
    void scriptPause();
    void scriptPlay();
    void scriptReplacePalette();
    void scriptResume();
    void scriptShow();
    void scriptSuspend();

    std::int32_t frameNotification = 0;
    std::string* userData = nullptr; // owned; null until first set
    QZLink* listener = nullptr;      // owned

    static inline QZClassHook<CursorURL> cursorURL;
    static inline QZCursor* defaultPress = QZTrinket::defaultPressCursor;
    static inline QZCursor* defaultHover = QZTrinket::defaultHoverCursor;
};

class RAnimationTrigger : public QZScriptableObject {
public:
    explicit RAnimationTrigger(std::int32_t framesPerSecond);
    ~RAnimationTrigger() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    void start();
    void stop();
    void tick();
    std::int32_t getFramesPerSecond() const { return framesPerSecond; }
    void setFramesPerSecond(std::int32_t fps) { framesPerSecond = fps; }
    bool isRunning() const;

    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static QZScriptableObject* create();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void startMethod() { start(); }
    void stopMethod() { stop(); }

    std::int32_t framesPerSecond;
    std::uint32_t nextTime = 0; // milliseconds of the wrapping 32-bit clock
    QZTask* task;
};
