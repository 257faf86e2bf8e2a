// Native controls: the system's buttons as child windows of a framework window, with links
// for their events. The window routes their notifications, moves the focus with Tab and
// turns Return into a press of its default push button.
#pragma once

#include <cstdint>

#include "qzcolor.h"
#include "qzrect.h"
#include "win/types.h"
#include "win/user.h" // WNDPROC

class QZFont;
class QZLink;
class QZWindow;

class QZNControl {
public:
    QZNControl(const QZNControl&) = delete;
    QZNControl& operator=(const QZNControl&) = delete;
    virtual ~QZNControl();

    // WM_CTLCOLOR*: the control's colours in the device context; answers the brush.
    virtual win::HBRUSH onColor(win::HDC dc);
    virtual win::WNDPROC getDefaultProc() = 0;
    virtual void lostFocus();
    virtual void gotFocus();
    virtual void setColors(const QZColor& text, const QZColor& back);
    virtual void setFont(QZFont* font);
    // A notification: the two words of WM_COMMAND (wParam, lParam) or of a scroll message.
    virtual void command(win::WPARAM first, win::LPARAM second) = 0;
    virtual void setLink(const QZLink* link);
    virtual QZRect getBounds() const { return bounds; }
    virtual void setBounds(const QZRect& r);
    virtual void moveTo(std::int32_t x, std::int32_t y);
    virtual void offset(std::int32_t dx, std::int32_t dy);
    virtual void setSize(std::int32_t width, std::int32_t height);
    virtual void show(bool visible);
    virtual bool isVisible() const;
    virtual void setText(const char* text);
    // In a shared buffer, at most 255 characters.
    virtual const char* getText();
    virtual void setFocus();
    virtual void enable(bool on);
    virtual const char* className() const = 0;

    bool isEnabled() const;
    bool hasFocus() const;
    void setTextColor(const QZColor& c) { textColor = c; }
    void setBackgroundColor(const QZColor& c) { backColor = c; }
    void setLostFocusLink(const QZLink* link);
    void setGotFocusLink(const QZLink* link);

    win::HWND getHandle() const { return handle; }
    QZWindow* getWindow() const { return window; }
    std::int32_t getTabKind() const { return tabKind; }
    // The control whose system window is h, or null.
    static QZNControl* fromHandle(win::HWND h);

    win::HBRUSH brush = nullptr;
    std::int32_t tabKind = 1; // 0 skipped by Tab, 1 a Tab stop, 2 keeps Tab for itself
    QZRect bounds;
    QZColor textColor{0, 0, 0};
    QZColor backColor{0, 0, 0};
    QZFont* font = nullptr;
    win::HWND handle = nullptr;
    QZWindow* window = nullptr;
    QZLink* actionLink = nullptr;
    QZLink* lostFocusLink = nullptr;
    QZLink* gotFocusLink = nullptr;

protected:
    QZNControl(QZWindow* window, const QZRect& bounds, std::int32_t tabKind, QZFont* font,
               const QZColor& text, const QZColor& back);
    // Makes the system control and subclasses it with the window's child procedure.
    void create(const char* cls, const char* title, win::DWORD style, win::WNDPROC& classProc);
};

class QZNButton : public QZNControl {
public:
    ~QZNButton() override;
    void command(win::WPARAM first, win::LPARAM second) override;
    win::WNDPROC getDefaultProc() override;
    void setCheck(std::int32_t state);
    std::int32_t getCheck();

    win::DWORD style;

protected:
    QZNButton(QZWindow* window, const QZRect& bounds, const char* title, win::DWORD style,
              const QZColor& text, const QZColor& back, QZFont* font);
};

class QZNScrollBar : public QZNControl {
public:
    // Vertical when the rectangle is higher than wide; the range runs from 0 to rangeMax.
    QZNScrollBar(QZWindow* window, const QZRect& bounds, std::int32_t rangeMax,
                 std::int32_t pageStep);
    ~QZNScrollBar() override;
    win::WNDPROC getDefaultProc() override;
    // The scroll codes of the low word move the position; changeLink hears of a real change.
    void command(win::WPARAM first, win::LPARAM second) override;
    const char* className() const override { return "QZNScrollBar"; }
    void setRange(std::int32_t rangeMax);
    std::int32_t getRangeMax() const { return rangeMax; }
    std::int32_t getPosition();
    void setPosition(std::int32_t position);
    void setChangeLink(const QZLink* link);

    std::int32_t pageStep;
    std::int32_t rangeMax;
    QZLink* changeLink = nullptr;
};

class QZNPushButton : public QZNButton {
public:
    QZNPushButton(QZWindow* window, const QZRect& bounds, const char* title, const QZColor& text,
                  const QZColor& back, QZFont* font = nullptr);
    ~QZNPushButton() override;
    bool isDefault() const;
    void setDefault(bool on);
    const char* className() const override { return "QZNPushButton"; }
};

class QZNCheckBox : public QZNButton {
public:
    QZNCheckBox(QZWindow* window, const QZRect& bounds, const char* title, const QZColor& text,
                const QZColor& back, QZFont* font = nullptr);
    const char* className() const override { return "QZNCheckBox"; }
};

class QZNRadioButton : public QZNButton {
public:
    QZNRadioButton(QZWindow* window, const QZRect& bounds, const char* title, const QZColor& text,
                   const QZColor& back, QZFont* font = nullptr);
    const char* className() const override { return "QZNRadioButton"; }
};
