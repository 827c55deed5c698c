#include "core/MapConfig.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"

int DetectMapVersion()
{
    return 2;
}

void ReadMapConfig(MapConfig& map, GlobalConfig& config)
{
    map.MapVersion = DetectMapVersion();
    if (map.MapVersion != 0) {
        // The map products recorded their folders in the registry; there is none here, so
        // an empty setting stays empty and nothing is saved back.
        const QString atlas = QStringLiteral("RegAtlas");
        const QString paths = QStringLiteral("PathSection");
        map.MapDir = IniText(atlas, paths, QStringLiteral("MapDir"));
        map.AdrDir = IniText(atlas, paths, QStringLiteral("AdrDir"));

        const QString app = QStringLiteral("Vantelo");
        const QString section = QStringLiteral("MAP");
        for (int i = 0; i < 3; ++i)
            map.ViewPlace[i] = IniFlag(app, section, QStringLiteral("ViewPlace_Flg%1").arg(i), i != 0);
        map.ViewChart = IniFlag(app, section, QStringLiteral("ViewChart_Flg"), true);
        config.HouseScale = static_cast<qint32>(IniIntegerText(app, section, QStringLiteral("HouseScale"), 0));
        config.HouseScaleOn = config.HouseScale != 0;
    }
    map.Radius = static_cast<qint32>(
        IniNumber(QStringLiteral("regRadius"), QStringLiteral("RadiusSection"), QStringLiteral("Radius"), 300));
}
