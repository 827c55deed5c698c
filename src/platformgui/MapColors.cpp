/*
 * Converts the base map's colour table between its text form and MapColors. Reading starts from
 * the default colours and replaces those whose entry parses; saving edits the file's current
 * content inside a replaceAll callback. Both directions share the section name and the
 * three-number text form, so a key or format changed on one side must change on the other.
 */
#include "platformgui/MapColors.h"

#include "platform/IniFile.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const char* const Section = "MapColor";

// "R,G,B" with each part 0..255; anything else is not a colour.
bool ParseRgb(const QString& text, QColor* colour)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    // The parts are collected here first, so a bad third number leaves the caller's colour
    // untouched.
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 0 || v[i] > 255)
            return false;
    }
    *colour = QColor(v[0], v[1], v[2]);
    return true;
}

QString RgbText(const QColor& c)
{
    // Alpha is not written, so a translucent colour comes back opaque.
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

MapColors ReadMapColors(const QString& path, bool* readable)
{
    MapColors colors;
    const QFileInfo info(path);
    const bool ok = info.isFile() && info.isReadable();
    if (readable)
        *readable = ok;
    if (!ok)
        return colors;
    const IniFile ini(path);
    struct Entry {
        const char* key;
        QColor* colour;
    } entries[] = {{"Background", &colors.background},
                   {"Land", &colors.land},
                   {"Coast", &colors.coast},
                   {"Lake", &colors.lake},
                   {"Graticule", &colors.graticule}};
    // Entries stand alone: Land=300,0,0 fails the range check and keeps the default land, while a
    // valid Coast is still taken.
    for (const Entry& e : entries) {
        const std::optional<QString> v = ini.value(QLatin1String(Section), QLatin1String(e.key));
        QColor c;
        if (v && ParseRgb(*v, &c))
            *e.colour = c;
    }
    return colors;
}

bool SaveMapColors(const QString& path, const MapColors& colors)
{
    IniFile ini(path);
    return ini.replaceAll([&](const QByteArray& current) -> std::optional<QByteArray> {
        IniDocument doc(current);
        doc.write(QLatin1String(Section), QStringLiteral("Background"), RgbText(colors.background));
        doc.write(QLatin1String(Section), QStringLiteral("Land"), RgbText(colors.land));
        doc.write(QLatin1String(Section), QStringLiteral("Coast"), RgbText(colors.coast));
        doc.write(QLatin1String(Section), QStringLiteral("Lake"), RgbText(colors.lake));
        doc.write(QLatin1String(Section), QStringLiteral("Graticule"), RgbText(colors.graticule));
        return doc.bytes();
    });
}
