// The font factory: the one place the game gets its fonts. Fonts are shared and counted; a
// substitution table can send any request to another font, and a font that cannot be made is
// answered with the system font. Every use, release and substitution is logged.
#pragma once
#include <cstdint>

class QZFont;
class QZIStream;

namespace FontFactory {

inline constexpr std::int32_t kFontObject = 0;
inline constexpr std::int32_t kNFNT = 1;
inline constexpr std::int32_t kTrueType = 2;

// Substitutions are followed this deep; a longer chain is taken for a cycle.
inline constexpr int kMaxSubstitutionDepth = 16;

// One font that is out.
struct FontRecord {
    std::int32_t kind = kFontObject;
    QZFont* font = nullptr;   // owned
    std::int16_t id = 0;      // NFNT
    char* faceName = nullptr; // TrueType, owned
    std::int32_t style = 0;
    std::int32_t size = 0;
    std::int32_t useCount = 0;
};

// One side of a substitution.
struct FontKey {
    std::int32_t kind = kFontObject;
    QZFont* font = nullptr;
    std::int16_t id = 0;
    char* faceName = nullptr; // owned by the record that holds the key
    std::int32_t style = 0;
    std::int32_t size = 0;
};

struct SubstitutionRecord {
    FontKey source;
    FontKey target;
};

// An NFNT resource number to a stream over the whole resource, or null; the caller deletes it.
using NFNTURLHook = QZIStream* (*)(std::int16_t id);

QZFont* useFont(QZFont* font);
QZFont* useNFNTFont(std::int16_t id);
QZFont* useTTFont(const char* faceName, std::int32_t style, std::int32_t size);
void doneUsingFont(QZFont* font);

// Installs a substitution, replacing one for the same source. A font object named on either
// side is held (one use) while the substitution stands.
void substitute(QZFont* source, QZFont* target);
void substitute(QZFont* source, std::int16_t targetId);
void substitute(QZFont* source, const char* targetFace, std::int32_t targetStyle,
                std::int32_t targetSize);
void substitute(std::int16_t sourceId, QZFont* target);
void substitute(std::int16_t sourceId, std::int16_t targetId);
void substitute(std::int16_t sourceId, const char* targetFace, std::int32_t targetStyle,
                std::int32_t targetSize);
void substitute(const char* sourceFace, std::int32_t sourceStyle, std::int32_t sourceSize,
                QZFont* target);
void substitute(const char* sourceFace, std::int32_t sourceStyle, std::int32_t sourceSize,
                std::int16_t targetId);
void substitute(const char* sourceFace, std::int32_t sourceStyle, std::int32_t sourceSize,
                const char* targetFace, std::int32_t targetStyle, std::int32_t targetSize);

QZFont* useSubstitute(const SubstitutionRecord& substitution);

void setNFNTURL(NFNTURLHook hook);
NFNTURLHook getNFNTURL();

void startup();
// Reports the fonts still out, deletes every font and substitution.
void shutdown();
void destroyFontRecord(FontRecord& record);
void destroySubstitutionRecord(SubstitutionRecord& record);

// The record that holds a font, or null (for tests and diagnostics).
const FontRecord* findRecord(const QZFont* font);
std::int32_t fontCount();
std::int32_t substitutionCount();

} // namespace FontFactory

// The game's substitutions: the TrueType faces the scripts name, served by NFNT resources.
void installGameFontSubstitutions();
