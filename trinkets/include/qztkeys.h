// Holders of a window's key-down link: while a holder lives, the window's key link is the
// holder's (or none), and the link that was there before is kept. Holders of one window nest
// in any order: destroying one hands what it kept to the next newer holder of the same
// window, or, when it is the newest, gives it back to the window. So the window's own
// handling returns when the last holder goes, whatever the order in which they go.
#pragma once

class QZLink;
class QZWindow;

class QZTKeyHolder {
public:
    // Takes the key link of the window (null: holds nothing) and installs a clone of link,
    // or none when link is null.
    QZTKeyHolder(QZWindow* window, const QZLink* link);
    QZTKeyHolder(const QZTKeyHolder&) = delete;
    QZTKeyHolder& operator=(const QZTKeyHolder&) = delete;
    ~QZTKeyHolder();

    QZWindow* getWindow() const { return window; }
    // What the window had before this holder (or what an older holder, since gone, had).
    const QZLink* getSavedLink() const { return savedLink; }
    // The number of living holders of the window.
    static int countFor(const QZWindow* window);

private:
    QZWindow* window;            // borrowed
    QZLink* savedLink = nullptr; // owned clone, or none
    QZTKeyHolder* older = nullptr;
    QZTKeyHolder* newer = nullptr;
    static inline QZTKeyHolder* newest = nullptr;
};
