/*
 * Decides at start-up whether the machine can run the game, and whether the framework draws
 * through GDI or DirectDraw. checkSystem puts its questions through a replaceable table of
 * function pointers and tests processor, memory, sound, screen and disk in that order, stopping at
 * the first refusal. Its texts come from loadTextResource and end in a stop box, or in a warning
 * dialog whose answer passes through a file-level pointer while the dialog is open. setSystemProbe
 * and setWarningSwitches change what later checks use, so they have to be called before
 * checkSystem.
 */
#include "syscheck.h"

#include "gamecfg.h"
#include "gamelog.h"
#include "qzalert.h"
#include "qzapp.h"
#include "qzsound.h"
#include "qzsys.h"
#include "win/dialog.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/resources.h"
#include "win/sysinfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The warnings' caption: "Os Brivalos - 4ª Série" in Windows-1252.
const char kWarningCaption1252[] = "Os Brivalos - 4\xAA S\xE9rie";

constexpr std::int64_t kMinimumMemory = 8388608; // 8 MiB
// The disk message in checkSystem spells this limit as "10", so the two have to change together.
constexpr double kMinimumFreeBytes = 10485760.0; // 10 MiB

std::int32_t realProcessorType() {
    win::SYSTEM_INFO info;
    win::GetSystemInfo(&info);
    return static_cast<std::int32_t>(info.dwProcessorType);
}

// Measures the free address space of the process, not free physical memory. Widening to a signed
// 64-bit value keeps amounts of 2 GiB and more from turning negative in the comparison with
// kMinimumMemory.
std::int64_t realAvailableMemory() {
    win::MEMORYSTATUS status;
    win::GlobalMemoryStatus(&status);
    return static_cast<std::int64_t>(status.dwAvailVirtual);
}

bool realWaveDevice() {
    return QZWaveSound::probeDevice(1);
}

QZRect realScreenRect() {
    return QZSysGetScreenRect(0);
}

std::int32_t realScreenDepth() {
    return QZSysNumColors(0);
}

// Asks for 640 by 480 at 8 bits, the same size and depth that the GDI branch of checkSystem
// accepts without a warning.
bool realDisplayModeSupported() {
    return QZApp::isDisplayModeSupported(640, 480, 8, 0);
}

// Our DirectDraw is part of the program: its library always loads.
bool realDirectDrawLibrary() {
    return true;
}

// The product is formed in double because it can exceed 32 bits: 2,000,000 free clusters of 8
// sectors of 512 bytes are 8,192,000,000 bytes. On failure *bytes is left untouched.
bool realFreeBytes(const char* root, double* bytes) {
    win::DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!win::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                &totalClusters))
        return false;
    *bytes = static_cast<double>(freeClusters) * static_cast<double>(sectorsPerCluster) *
             static_cast<double>(bytesPerSector);
    return true;
}

// Built on first use, so setSystemProbe works even when called during static initialisation of
// another file.
SystemProbe& probe() {
    static SystemProbe p = defaultSystemProbe();
    return p;
}

WarningSwitches& switches() {
    static WarningSwitches s;
    return s;
}

} // namespace

// The initialiser is positional: the functions must stand in the order of SystemProbe's fields.
SystemProbe defaultSystemProbe() {
    return SystemProbe{realProcessorType,     realAvailableMemory, realWaveDevice,
                       realScreenRect,        realScreenDepth,     realDisplayModeSupported,
                       realDirectDrawLibrary, realFreeBytes};
}

// Replaces the whole table. checkSystem calls the entries without testing for null, so a caller
// that wants to change one should start from defaultSystemProbe().
void setSystemProbe(const SystemProbe& p) {
    probe() = p;
}

void setWarningSwitches(const WarningSwitches& access) {
    switches() = access;
}

// Bytes below 0x80 and from 0xA0 up equal their Unicode code point; those between go through the
// table, where bytes without a character become U+FFFD.
std::string windows1252ToUtf8(const std::string& text) {
    static const char16_t k80[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (unsigned char b : text) {
        char32_t c = b < 0x80 || b >= 0xA0 ? char32_t(b) : char32_t(k80[b - 0x80]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes are the longest form needed, since no table value exceeds 16 bits:
            // U+20AC gives 0xE2 0x82 0xAC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A failure comes back as ordinary text, so callers show it like a real message and cannot tell
// the two apart. Only the low 16 bits of id take part in the lookup.
std::string loadTextResource(std::int32_t id) {
    char text[80];
    win::HRSRC found =
        win::FindResourceA(nullptr, win::MAKEINTRESOURCEA(static_cast<win::WORD>(id)), "TEXT");
    if (!found) {
        std::snprintf(text, sizeof text, "TEXT resource %d not found.", id);
        logFormat(kLogError, "Warning message TEXT resource %d not found", id);
        return text;
    }
    win::HGLOBAL loaded = win::LoadResource(nullptr, found);
    const void* bytes = loaded ? win::LockResource(loaded) : nullptr;
    if (!bytes) {
        std::snprintf(text, sizeof text, "TEXT resource %d not loaded.", id);
        logFormat(kLogError, "Warning message TEXT resource %d could not be loaded", id);
        return text;
    }
    const auto* chars = static_cast<const char*>(bytes);
    const std::size_t size = win::SizeofResource(nullptr, found);
    // The search is bounded by the resource size because a resource need not end in a NUL; without
    // one the whole resource is the text.
    const void* nul = std::memchr(chars, 0, size);
    return std::string(chars, nul ? static_cast<const char*>(nul) : chars + size);
}

void showFatalMessage(const std::string& text1252) {
    if (QZAlertHook hook = QZAlertGetHook())
        hook(text1252.c_str(), nullptr);
    win::MessageBoxA(nullptr, text1252.c_str(), nullptr, win::MB_OK | win::MB_ICONHAND);
}

void showFatalText(std::int32_t id) {
    showFatalMessage(loadTextResource(id));
}

namespace {

// The texts shown by dialog 129 and what the player chose there.
struct WarningAnswer {
    // Both strings belong to warningDialog's caller and are only borrowed while the dialog runs.
    const std::string* text;
    const std::string* label;
    bool ticked = false;
};

// The dialog is modal: one answer at a time.
WarningAnswer* gWarningAnswer = nullptr;

// Fills the dialog from gWarningAnswer and writes the tick back into it. Returning 0 leaves a
// message to the system's default handling, which is also the answer when no warning is in
// progress.
win::INT_PTR warningProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    WarningAnswer* answer = gWarningAnswer;
    if (!answer)
        return 0;
    if (message == win::WM_INITDIALOG) {
        win::SetDlgItemTextA(dialog, 101, answer->text->c_str());
        win::SetDlgItemTextA(dialog, 103, answer->label->c_str());
        return 1;
    }
    if (message == win::WM_COMMAND) {
        // The low word holds the control's id; the high word carries the notification code and
        // must be masked off.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == win::IDOK || id == win::IDCANCEL) {
            // The box has to be read while the dialog still exists, and is read for both buttons,
            // so refusing also keeps the tick.
            answer->ticked = win::IsDlgButtonChecked(dialog, 102) == win::BST_CHECKED;
            win::EndDialog(dialog, id);
            return 1;
        }
    }
    return 0;
}

} // namespace

std::int32_t warningDialog(const std::string& text, const std::string& label,
                           const char* switchName) {
    const WarningSwitches& s = switches();
    // Without a getter the warning is shown. A value other than 0 shows it too.
    if (s.get && s.get(switchName) == 0)
        return 1;
    WarningAnswer answer{&text, &label};
    gWarningAnswer = &answer;
    // Returns the id that warningProc gave to EndDialog, or -1 when the dialog could not be
    // created.
    win::INT_PTR button =
        win::DialogBoxParamA(nullptr, win::MAKEINTRESOURCEA(129), nullptr, warningProc, 0);
    // The answer lives on this stack frame, so the pointer must not outlast the dialog.
    gWarningAnswer = nullptr;
    if (button == -1) {
        // Without the dialog resource: the warning with "Continuar" (OK) and "Sair" (Cancel),
        // then the check box as a question (Yes ticks it).
        logFormat(kLogError, "Warning dialog 129 could not be shown");
        button = win::MessageBoxA(nullptr, text.c_str(), kWarningCaption1252,
                                  win::MB_OKCANCEL | win::MB_ICONEXCLAMATION);
        answer.ticked = win::MessageBoxA(nullptr, label.c_str(), kWarningCaption1252,
                                         win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
    }
    // Stores the text "0", which the getter is expected to read as 0 the next time this switch is
    // asked for.
    if (answer.ticked && s.set)
        s.set(switchName, "0");
    return button == win::IDOK ? 1 : 0;
}

std::int32_t showWarningText(std::int32_t textId, std::int32_t labelId, const char* switchName) {
    return warningDialog(loadTextResource(textId), loadTextResource(labelId), switchName);
}

void outOfMemoryHandler() {
    showFatalText(kTextOutOfMemory);
    std::exit(1);
}

// displayMode may be null and is written only when all checks pass. The choice of GDI or
// DirectDraw is made before the disk check, so it stands even if that check then refuses.
std::int32_t checkSystem(std::int32_t* displayMode) {
    const SystemProbe& p = probe();
    if (p.processorType() == 386) {
        logMessage(kLogError, "x386 found, cannot run");
        showFatalText(kTextProcessor);
        return 0;
    }

    const std::int64_t memory = p.availableMemory();
    logFormat(kLogMessage, "Free memory: %lld", static_cast<long long>(memory));
    // Exactly 8 MiB is enough; one byte less refuses.
    if (memory < kMinimumMemory) {
        showFatalText(kTextNoMemory);
        return 0;
    }

    if (!p.waveDevice()) {
        logMessage(kLogMessage, "WAVE driver is not available");
        showFatalText(kTextNoSound);
        return 0;
    }
    logMessage(kLogMessage, "WAVE driver is available");

    const QZRect screen = p.screenRect();
    const std::int32_t w = screen.right - screen.left;
    const std::int32_t h = screen.bottom - screen.top;
    const std::int32_t depth = p.screenDepth();
    logFormat(kLogMessage, "Current screen size is %d X %d", w, h);
    logFormat(kLogMessage, "Current screen bit depth: %d", depth);
    // Asked even when the settings choose GDI, where the result only reaches the log.
    const bool supported = p.displayModeSupported();
    logFormat(kLogMessage, "DirectDraw is%s available", supported ? "" : " not");

    char value[kIniValueSize];
    std::int32_t mode = 2;
    // A setting of 0 selects GDI, which draws on the desktop as it is, so the current size and
    // depth are tested in this branch.
    if (parseScriptNumberWrapped(getIniString("UseDirectDraw", value)) == 0) {
        if (w == 640 && h == 480) {
            // the depth test follows
        } else if (w < 640 || h < 480) {
            showFatalText(kTextResolutionTooSmall);
            return 0;
        } else if (!showWarningText(kTextResolutionWarning, kTextCheckBoxLabel,
                                    "informResolutionWarning")) {
            return 0;
        }
        if (depth != 8) {
            // A depth of 8 was excluded above, so this means fewer than 8 bits: 4 is refused, 16
            // leads to the warning.
            if (depth < 9) {
                showFatalText(kTextTooFewColors);
                return 0;
            }
            if (!showWarningText(kTextColorsWarning, kTextCheckBoxLabel, "informColorsWarning"))
                return 0;
        }
        QZApp::useGDI();
        logMessage(kLogMessage, "Using GDI");
    } else if (!p.directDrawLibrary()) {
        // Going on after this warning means falling back to GDI; refusing it ends the checks
        // before any choice is made.
        if (!showWarningText(kTextDDNotFound, kTextCheckBoxLabel,
                             "informDirectDrawNotFoundWarning"))
            return 0;
        QZApp::useGDI();
        logMessage(kLogWarning, "Trying to use DirectDraw, but unable to load DLL, using GDI");
    } else if (!supported) {
        if (!showWarningText(kTextDDSwitchFailed, kTextCheckBoxLabel,
                             "informDirectDrawSwitchFailedWarning"))
            return 0;
        QZApp::useGDI();
        logMessage(kLogWarning, "Trying to use DirectDraw, but unable to switch to requested "
                                "resolution and color depth, using GDI");
    } else {
        QZApp::useDirectDraw();
        // Zero keeps mode at 2, a window; another value sets 4, full screen. Both use DirectDraw.
        if (parseScriptNumberWrapped(getIniString("DisplayFullScreen", value)) == 0) {
            logMessage(kLogMessage, "Displaying in upper left corner using DirectDraw");
        } else {
            logMessage(kLogMessage, "Displaying Full Screen using DirectDraw");
            mode = 4;
        }
    }

    const std::string drive = getBaseDrive();
    // A drive of "C" gives the root "C:\".
    const std::string root = drive + ":\\";
    double freeBytes = 0;
    if (!p.freeBytes(root.c_str(), &freeBytes)) {
        // Nothing known of the drive: it does not stop the game.
        logFormat(kLogMessage, "HD Free Space on Drive %s: unknown", drive.c_str());
    } else {
        logFormat(kLogMessage, "HD Free Space on Drive %s: %.0f", drive.c_str(), freeBytes);
        // Exactly 10 MiB passes.
        if (freeBytes < kMinimumFreeBytes) {
            // The drive appears twice, so the message is assembled from four fragments: text 1,
            // drive, text 2, "10", text 3, drive, text 4.
            showFatalMessage(loadTextResource(kTextDisk1) + drive + loadTextResource(kTextDisk2) +
                             "10" + loadTextResource(kTextDisk3) + drive +
                             loadTextResource(kTextDisk4));
            return 0;
        }
    }
    logMessage(kLogMessage, "");
    if (displayMode)
        *displayMode = mode;
    return 1;
}
