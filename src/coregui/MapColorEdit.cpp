/*
 * Runs the colour chooser once per map colour and commits the results together.
 */
#include "coregui/MapColorEdit.h"

#include "core/DialogService.h"

bool EditMapColors(MapColors& colors)
{
    // Cancelling at the third chooser discards the two accepted colours with this copy.
    MapColors edited = colors;
    struct Item {
        const char* title;
        // Points into `edited`; a const Item still allows writing through it.
        QColor* colour;
    } items[] = {{"地図色変更 - 背景", &edited.background},
                 {"地図色変更 - 陸地", &edited.land},
                 {"地図色変更 - 海岸線", &edited.coast},
                 {"地図色変更 - 湖岸線", &edited.lake},
                 {"地図色変更 - 経緯線", &edited.graticule}};
    for (const Item& item : items) {
        const std::optional<quint32> c = Dialogs().chooseColor(QString::fromUtf8(item.title), item.colour->rgba());
        if (!c)
            return false;
        *item.colour = QColor::fromRgba(*c);
    }
    colors = edited;
    return true;
}
