#pragma once
// The fonts of printed reports: renamed copies of IPAexGothic and IPAexMincho built into the
// program (render/fonts/derive_report_font.py), so PDF text copies and searches as ordinary kanji
// and a report looks the same whatever fonts the machine has. Screens keep IPAexGothic.
#include <QString>

namespace koeki::render {

// Registers the embedded fonts with the application's font database; safe to call again.
// Needs a QGuiApplication. Falls back to the installed IPAex families if registration fails.
void registerReportFonts();

// Titles, captions and stamp labels.
QString reportGothicFamily();
// The body of a report: names, figures, period and corporation lines.
QString reportMinchoFamily();

} // namespace koeki::render
