// The start-up checks: whether the machine can run the game and how the screen is driven;
// the program's TEXT resources, the fatal texts and the start-up warnings; the start-up hooks.
#pragma once

#include <cstdint>
#include <string>

#include "qzrect.h"

// TEXT resources of the program.
inline constexpr std::int32_t kTextDDSwitchFailed = 1001;
inline constexpr std::int32_t kTextDDNotFound = 1002;
inline constexpr std::int32_t kTextProcessor = 1010;
inline constexpr std::int32_t kTextResolutionWarning = 1015;
inline constexpr std::int32_t kTextResolutionTooSmall = 1016;
inline constexpr std::int32_t kTextColorsWarning = 1017;
inline constexpr std::int32_t kTextTooFewColors = 1018;
inline constexpr std::int32_t kTextNoSound = 1019;
inline constexpr std::int32_t kTextNoMemory = 1020;
inline constexpr std::int32_t kTextOutOfMemory = 1021;
inline constexpr std::int32_t kTextDisk1 = 1022;
inline constexpr std::int32_t kTextDisk2 = 1023;
inline constexpr std::int32_t kTextDisk3 = 1024;
inline constexpr std::int32_t kTextDisk4 = 1025;
inline constexpr std::int32_t kTextNoLibrary = 1026;
inline constexpr std::int32_t kTextCheckBoxLabel = 1027;
// Texts of our own: the libraries that cannot be read, and the quit question.
inline constexpr std::int32_t kTextBadLibraries = 1030;
inline constexpr std::int32_t kTextLibraryMissing = 1031;
inline constexpr std::int32_t kTextLibraryDamaged = 1032;
inline constexpr std::int32_t kTextMoreLibraries = 1033;
inline constexpr std::int32_t kTextBadLibrariesEnd = 1034;
inline constexpr std::int32_t kTextQuitQuestion = 1035;

// The caption of the game's own boxes (Windows-1252), as the warning dialog's.
inline constexpr char kGameCaption[] = "Os Brivalos - 4\xAA S\xE9rie";

// Runs the checks in order; 1 to go on (with the display mode: 2 a window, 4 DirectDraw full
// screen, and the framework's choice of GDI or DirectDraw made), 0 to refuse.
std::int32_t checkSystem(std::int32_t* displayMode);

// The Windows-1252 text of TEXT id, up to its first NUL; on failure the error text that the
// box then shows ("TEXT resource %d not found.").
std::string loadTextResource(std::int32_t id);
// Shows a Windows-1252 text in a stop box without owner.
void showFatalMessage(const std::string& text1252);
// Shows TEXT id in a stop box without owner.
void showFatalText(std::int32_t id);
// Loads the two texts and runs warningDialog; 1 to go on, 0 to refuse.
std::int32_t showWarningText(std::int32_t textId, std::int32_t labelId, const char* switchName);
// A warning with "Continuar" and "Sair" and a do-not-show-again box tied to a global switch;
// skipped (1) when the switch reads 0. Either button sets the switch to "0" when the box is
// ticked. 1 for "Continuar", else 0. Texts are Windows-1252.
std::int32_t warningDialog(const std::string& text, const std::string& label,
                           const char* switchName);

// The handler of failed allocations (installStartupHooks, hooks.h): shows TEXT 1021 and ends the
// process with status 1.
[[noreturn]] void outOfMemoryHandler();

// Windows-1252 to UTF-8 (the boxes take Windows-1252, as the system's do).
std::string windows1252ToUtf8(const std::string& text);

// The global switches of the warnings, kept by World Memory: read as an integer and set to a
// text. Without access every warning shows and a ticked box changes nothing.
struct WarningSwitches {
    std::int32_t (*get)(const char* name) = nullptr;
    void (*set)(const char* name, const char* value) = nullptr;
};
void setWarningSwitches(const WarningSwitches& access);

// What the checks ask of the machine; each entry may be replaced (tests).
struct SystemProbe {
    std::int32_t (*processorType)();
    std::int64_t (*availableMemory)();
    bool (*waveDevice)();
    QZRect (*screenRect)();
    std::int32_t (*screenDepth)();
    bool (*displayModeSupported)();
    bool (*directDrawLibrary)();
    // Free bytes of a drive root ("C:\"); false when they cannot be asked.
    bool (*freeBytes)(const char* root, double* bytes);
};
// The probe of the real machine.
SystemProbe defaultSystemProbe();
void setSystemProbe(const SystemProbe& probe);
