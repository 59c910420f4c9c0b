#include "render/report_fonts.h"

#include "report_fonts_stamp.h" // generated: the hash of the packed fonts

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QStringList>

// The packed fonts (a binary Qt resource, see render/CMakeLists.txt), placed in read-only data.
asm(".section .rodata\n"
    ".balign 16\n"
    "koeki_report_fonts_rcc:\n"
    ".incbin \"" KOEKI_REPORT_FONTS_RCC "\"\n"
    ".previous\n");
extern "C" const unsigned char koeki_report_fonts_rcc[];

namespace koeki::render {

namespace {

struct Families {
    QString gothic = QStringLiteral("IPAexGothic");
    QString mincho = QStringLiteral("IPAexMincho");
};

QString addFont(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// Registered on the first call made with an application object; painting happens on the GUI thread.
const Families& families() {
    static Families f;
    static bool registered = false;
    if (!registered && QGuiApplication::instance()) {
        registered = true;
        QResource::registerResource(koeki_report_fonts_rcc);
        const QString gothic = addFont(QStringLiteral(":/koeki/fonts/koeki-gothic.ttf"));
        const QString mincho = addFont(QStringLiteral(":/koeki/fonts/koeki-mincho.ttf"));
        if (!gothic.isEmpty())
            f.gothic = gothic;
        if (!mincho.isEmpty())
            f.mincho = mincho;
    }
    return f;
}

} // namespace

void registerReportFonts() {
    families();
}

QString reportGothicFamily() {
    return families().gothic;
}

QString reportMinchoFamily() {
    return families().mincho;
}

} // namespace koeki::render
