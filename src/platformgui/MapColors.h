#pragma once
// The base map's colour table "TachoMapColor.inf": an INI file (CP932) of our own,
//   [MapColor]
//   Background=R,G,B   (the sea, lakes and anything the coast data does not cover)
//   Land=R,G,B
//   Coast=R,G,B
//   Lake=R,G,B
//   Graticule=R,G,B
// Entries that are missing or cannot be read keep their defaults, so a damaged file still
// gives a usable map.
#include <QColor>
#include <QString>

struct MapColors {
    QColor background = QColor(190, 216, 240);   // sea and lakes
    QColor land = QColor(245, 242, 232);
    QColor coast = QColor(60, 100, 140);
    QColor lake = QColor(80, 150, 210);
    QColor graticule = QColor(185, 195, 205);
    bool operator==(const MapColors& o) const
    {
        return background == o.background && land == o.land && coast == o.coast && lake == o.lake && graticule == o.graticule;
    }
    bool operator!=(const MapColors& o) const { return !(*this == o); }
};

// The colours from the file; *readable (optional) is False when the file could not be read.
MapColors ReadMapColors(const QString& path, bool* readable = nullptr);
// False when the file could not be written.
bool SaveMapColors(const QString& path, const MapColors& colors);
