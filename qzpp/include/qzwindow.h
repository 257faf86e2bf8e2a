// The framework's window: a child of the application window with fifteen event
// slots, kept in two stacking lists, one of them current.
#pragma once

#include <cstdint>

#include "qzcolor.h"
#include "qzguard.h"
#include "qzlist.h"
#include "qzrect.h"
#include "win/user.h"

class QZLink;
class QZCursor;
class QZWndCanvas;
class QZNControl;
class QZWindow;

// Window kinds: the frame a window has.
inline constexpr std::int32_t kQZWindowPlain = 0;   // no frame
inline constexpr std::int32_t kQZWindowBorder = 1;  // a thin border
inline constexpr std::int32_t kQZWindowCaption = 2; // caption, system menu, minimise box
inline constexpr std::int32_t kQZWindowSizeable =
    3; // as kQZWindowCaption, sizeable and maximisable

// The window's event link slots, one per event (setEventLink .. setEventLink15).
enum QZWindowLinkSlot : int {
    kQZLinkActivate = 0,
    kQZLinkClose,
    kQZLinkDeactivate,
    kQZLinkPaint,
    kQZLinkKeyDown,
    kQZLinkKeyUp,
    kQZLinkMaximize,
    kQZLinkMinimize,
    kQZLinkDoubleClick,
    kQZLinkMouseDown,
    kQZLinkMouseMove,
    kQZLinkMouseUp,
    kQZLinkMove,
    kQZLinkRestore,
    kQZLinkSize,
    kQZLinkSlots
};

// What a minimised window shows: its background and its icon.
struct QZWindowIcon {
    QZColor background;
    win::HICON icon = nullptr;
};
struct QZFrameMetrics {
    std::int32_t sideBorder;
    std::int32_t topBottomBorder;
    std::int32_t caption;
};

class QZWindow : public QZGuarded {
public:
    QZWindow(const QZRect& rect, std::int32_t kind, bool clientRect);
    QZWindow(const QZWindow&) = delete;
    QZWindow& operator=(const QZWindow&) = delete;
    virtual ~QZWindow();

    virtual void activate();
    virtual void close();
    virtual void deactivate();
    virtual void paint();
    virtual void keyDown();
    virtual void keyUp();
    virtual void maximize();
    virtual void minimize();
    virtual void doubleClick();
    virtual void mouseDown();
    virtual void mouseMove();
    virtual void mouseUp();
    virtual void move();
    virtual void restore();
    virtual void size();
    virtual void update();

    void activateWindow();
    void select();
    void showModal();
    void hide();
    void sendToBack();
    void moveTo(std::int32_t x, std::int32_t y);
    void offset(std::int32_t dx, std::int32_t dy);
    void setRect(const QZRect& rect, bool clientRect);
    QZRect getRect() const;
    QZPoint screenToClient(const QZPoint& screenPoint) const;
    void setTitle(const char* text);
    const char* getTitle() const { return title; }
    QZFrameMetrics frameMetrics() const;
    void dispatchKey();
    // Loses the activation (the application's deactivation and WM_KILLFOCUS call it).
    void loseActivation();
    void gainActivation();

    void setEventLink(const QZLink* l) { setLink(kQZLinkActivate, l); }
    void setEventLink2(const QZLink* l) { setLink(kQZLinkClose, l); }
    void setEventLink3(const QZLink* l) { setLink(kQZLinkDeactivate, l); }
    void setEventLink4(const QZLink* l) { setLink(kQZLinkPaint, l); }
    void setEventLink5(const QZLink* l) { setLink(kQZLinkKeyDown, l); }
    void setEventLink6(const QZLink* l) { setLink(kQZLinkKeyUp, l); }
    void setEventLink7(const QZLink* l) { setLink(kQZLinkMaximize, l); }
    void setEventLink8(const QZLink* l) { setLink(kQZLinkMinimize, l); }
    void setEventLink9(const QZLink* l) { setLink(kQZLinkDoubleClick, l); }
    void setEventLink10(const QZLink* l) { setLink(kQZLinkMouseDown, l); }
    void setEventLink11(const QZLink* l) { setLink(kQZLinkMouseMove, l); }
    void setEventLink12(const QZLink* l) { setLink(kQZLinkMouseUp, l); }
    void setEventLink13(const QZLink* l) { setLink(kQZLinkMove, l); }
    void setEventLink14(const QZLink* l) { setLink(kQZLinkRestore, l); }
    void setEventLink15(const QZLink* l) { setLink(kQZLinkSize, l); }
    QZLink* getEventLink() const { return links[kQZLinkActivate]; }
    QZLink* getEventLink2() const { return links[kQZLinkClose]; }
    QZLink* getEventLink3() const { return links[kQZLinkDeactivate]; }
    QZLink* getEventLink4() const { return links[kQZLinkPaint]; }
    QZLink* getEventLink5() const { return links[kQZLinkKeyDown]; }
    QZLink* getEventLink6() const { return links[kQZLinkKeyUp]; }
    QZLink* getEventLink7() const { return links[kQZLinkMaximize]; }
    QZLink* getEventLink8() const { return links[kQZLinkMinimize]; }
    QZLink* getEventLink9() const { return links[kQZLinkDoubleClick]; }
    QZLink* getEventLink10() const { return links[kQZLinkMouseDown]; }
    QZLink* getEventLink11() const { return links[kQZLinkMouseMove]; }
    QZLink* getEventLink12() const { return links[kQZLinkMouseUp]; }
    QZLink* getEventLink13() const { return links[kQZLinkMove]; }
    QZLink* getEventLink14() const { return links[kQZLinkRestore]; }
    QZLink* getEventLink15() const { return links[kQZLinkSize]; }

    static QZWindow* topWindow();
    static void releaseCanvases(QZCursor* cursor);
    static void setCapture(QZWindow* window);
    static void releaseCapture();
    static bool hasCapture() { return captureFlag; }
    static void restackAll(bool drawActive);
    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    static QZWindow* getCurrent() { return current; }
    static QZWindow* getModal() { return modal; }
    // Sets the modal window aside (and back) around an activation by the application.
    static void setModal(QZWindow* w) { modal = w; }
    static QZList<QZWindow>& frontList();
    static QZList<QZWindow>& backList();
    static bool rightMiddleButtons() { return rightMiddleSwitch; }
    // Answers the framework window of a Windows window, or null when it is none.
    static QZWindow* fromHandle(win::HWND hwnd);
    // The procedure native controls are subclassed with: focus loss, Tab between the window's
    // controls, Return to the default push button; the rest to the control's own procedure.
    static win::LRESULT childProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                  win::LPARAM lParam);

    win::HWND getWindowRef() const { return windowRef; }
    QZWndCanvas* getCanvas() const { return canvas; }
    const QZWindowIcon* getIcon() const { return icon; }
    std::int32_t getKind() const { return kind; }
    bool isActive() const { return active; }
    bool isHidden() const { return hidden; }

    static constexpr std::uint32_t kSignature = 0x2B2B5A51u; // "QZ++"
    static constexpr const char* kClassName = "QZWindowChildClass";

protected:
    // WM_COMMAND, WM_VKEYTOITEM, scroll, colour and parent-notify messages of native controls.
    win::LRESULT controlMessage(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                win::LPARAM lParam);
    void dispatchMouse(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                       void (QZWindow::*event)());
    void callLink(int slot);

private:
    friend class QZNControl;
    friend class QZNPushButton;
    void setLink(int slot, const QZLink* link);
    win::HWND iconTitleWindow() const;
    QZList<QZWindow>& ownList();

    static QZWindow* current;
    static QZWindow* modal;
    static bool captureFlag;
    static bool rightMiddleSwitch;
    static bool iconRestore;
    static bool iconMaximize;
    static bool sysCommand;

    // The native controls of the window, owned (none in this program).
    QZList<QZNControl>* controls = nullptr;
    QZLink* links[kQZLinkSlots] = {};
    QZWndCanvas* canvas = nullptr;
    char* title = nullptr;
    QZWindowIcon* icon = nullptr;         // none in this program
    QZNControl* defaultControl = nullptr; // the default push button
    std::int32_t kind = 0;
    win::HWND windowRef = nullptr;
    bool active = false;
    bool hidden = true;
};

extern bool gQZWindowCreated;
