/*
 * Moves the main window's geometry between pixels and the twips kept under Vantelo/Login.
 * PlacementToSave works out the values without touching the settings, SavePlacement writes them,
 * and ReadPlacement brings position and size back but not MainFull.
 */
#include "mainwindow/MainPlacement.h"

#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QtMath>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kLogin = QStringLiteral("Login");

int TwipsSettingToPixels(const char* key, int currentPixels)
{
    // The default goes in as twips as well, so a missing key gives back currentPixels: 100 pixels
    // are offered as 1500, and 1500 / 15 is 100.
    const double twips = Val(GetIniSetting(kVantelo, kLogin, QString::fromLatin1(key), qint64(currentPixels) * kTwipsPerPixel));
    return qRound(twips / kTwipsPerPixel);
}
} // namespace

std::optional<MainPlacement> PlacementToSave(bool mainResize, bool minimised, bool maximised, QPoint position,
                                             QSize size)
{
    if (!mainResize || minimised)
        return std::nullopt;
    MainPlacement p;
    p.Full = maximised;
    // Widened to qint64 before the multiplication; -8 pixels would be -120 twips and are stored as
    // 0.
    p.Left = qMax<qint64>(0, qint64(position.x()) * kTwipsPerPixel);
    p.Top = qMax<qint64>(0, qint64(position.y()) * kTwipsPerPixel);
    p.Width = qint64(size.width()) * kTwipsPerPixel;
    p.Height = qint64(size.height()) * kTwipsPerPixel;
    return p;
}

void SavePlacement(const MainPlacement& p)
{
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("MainFull"), p.Full);
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("MainLeft"), p.Left);
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("MainTop"), p.Top);
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("MainWidth"), p.Width);
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("MainHeight"), p.Height);
}

void ReadPlacement(QPoint& position, QSize& size)
{
    position = QPoint(TwipsSettingToPixels("MainLeft", position.x()), TwipsSettingToPixels("MainTop", position.y()));
    size = QSize(TwipsSettingToPixels("MainWidth", size.width()), TwipsSettingToPixels("MainHeight", size.height()));
}
