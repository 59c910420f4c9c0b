#pragma once
// The program's one screen font, set explicitly: font fallback would depend on the locale
// (a Chinese locale picks Chinese glyph shapes for the same characters).
namespace koeki::app {

void applyProgramFont();

} // namespace koeki::app
