// Bitmap fonts drawn from an installed TrueType face: fontconfig finds the face, FreeType draws
// its glyphs in one bit per pixel (the game's screen has 256 colours, so nothing is blended),
// one glyph for each byte of the Windows-1252 code page the game's texts are written in. The
// same fonts serve the NFNT resources of the sample game and the lettering that its art tools
// paint into pictures.
#pragma once

#include <string>
#include <string_view>

#include "nfntfix.h"

namespace fixtures {

// The file of the installed face a fontconfig pattern names ("DejaVu Sans", "DejaVu
// Sans:bold"). Only a face of the pattern's own family counts: fontconfig's stand-ins for a
// family that is not installed are refused, so that a missing face stops a build instead of
// changing its pictures. False with a message in error when there is none.
bool findFace(const std::string& pattern, std::string& path, std::string& error);

// The face at path drawn at a size of pixels (the em) as a font of the codes 0 to 255: every
// code of Windows-1252 that names a character gets its glyph, the others (controls and the
// five unassigned codes) none, and the space its advance.
bool drawFace(const std::string& path, int pixels, NfntFont& font, std::string& error);

// Both steps for a pattern.
bool faceFont(const std::string& pattern, int pixels, NfntFont& font, std::string& error);

// The Windows-1252 bytes of a UTF-8 text; false, with the byte offset of the first character
// that the code page cannot hold (or that is not UTF-8) in badAt, when there is one.
bool utf8ToCp1252(std::string_view text, std::string& out, std::size_t& badAt);

} // namespace fixtures
