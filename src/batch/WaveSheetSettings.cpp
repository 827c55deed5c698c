/*
 * Moves the wave sheet settings between the INI store, the dialog's text boxes and the numeric
 * options record. BBMode decides which stored zone keys belong to which boxes, and reading and
 * writing must use the same mapping or values would land under the other vehicle kind. Text from
 * the store and the boxes becomes a number through BoxNumber.
 */
#include "batch/WaveSheetSettings.h"

#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

namespace {

const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("Ranking");

QString Read(const char* key, int defaultValue)
{
    return GetIniSetting(kApp, kSection, QString::fromLatin1(key), defaultValue);
}

void Write(const char* key, qint32 value)
{
    SaveIniSetting(kApp, kSection, QString::fromLatin1(key), value);
}

// The default passed is 1, any non-zero number counts as on, and text that is not a whole number
// counts as off.
bool Flag(const char* key)
{
    return BoxNumber(Read(key, 1)) != 0;
}

}   // namespace

// Only whole numbers in the qint32 range are accepted, so "15" gives 15 while "12.5" gives 0.
qint32 BoxNumber(const QString& text)
{
    bool ok = false;
    const qint32 value = TrimNull(text).toInt(&ok);
    return ok ? value : 0;
}

WaveSheetBoxes ReadWaveSheetSettings(qint32 bbMode)
{
    WaveSheetBoxes b;
    // With motorcycles only, their zones use the first two boxes, the same ones that standard
    // vehicles use in the other modes.
    if (bbMode == 1) {
        b.Text[0] = Read("WaveZoneSafetyBB", 10);
        b.Text[1] = Read("WaveZoneNormalBB", 15);
    } else {
        b.Text[0] = Read("WaveZoneSafety", 10);
        b.Text[1] = Read("WaveZoneNormal", 15);
    }
    // Boxes 3 and 4 are filled only when both kinds are in use; otherwise they stay unset and
    // WaveSheetOptionsOf turns them into 0.
    if (bbMode == 2) {
        b.Text[3] = Read("WaveZoneSafetyBB", 10);
        b.Text[4] = Read("WaveZoneNormalBB", 15);
    }
    b.Text[2] = Read("Tanikyori", 100);
    b.BackColor = Flag("BackColorFlg");
    b.AddLine = Flag("AddLineFlg");
    b.TaniKyoriAcc = Flag("TaniKyoriAccFlg");
    b.TaniKyoriDeAcc = Flag("TaniKyoriDeAccFlg");
    return b;
}

void WriteWaveSheetSettings(qint32 bbMode, const BatchWaveSheetOptions& o)
{
    // In this mode the first two options hold motorcycle zones, so they go to the BB keys and the
    // stored standard zones are left untouched.
    if (bbMode == 1) {
        Write("WaveZoneSafetyBB", o.WaveZoneSafety);
        Write("WaveZoneNormalBB", o.WaveZoneNormal);
    } else {
        Write("WaveZoneSafety", o.WaveZoneSafety);
        Write("WaveZoneNormal", o.WaveZoneNormal);
        if (bbMode == 2) {
            Write("WaveZoneSafetyBB", o.WaveZoneSafetyBB);
            Write("WaveZoneNormalBB", o.WaveZoneNormalBB);
        }
    }
    Write("Tanikyori", o.TaniKyori);
    Write("BackColorFlg", o.BackColor ? 1 : 0);
    Write("AddLineFlg", o.AddLine ? 1 : 0);
    Write("TaniKyoriAccFlg", o.TaniKyoriAcc ? 1 : 0);
    Write("TaniKyoriDeAccFlg", o.TaniKyoriDeAcc ? 1 : 0);
}

BatchWaveSheetOptions WaveSheetOptionsOf(const WaveSheetBoxes& b)
{
    BatchWaveSheetOptions o;
    o.WaveZoneSafety = BoxNumber(b.Text[0]);
    o.WaveZoneNormal = BoxNumber(b.Text[1]);
    o.TaniKyori = BoxNumber(b.Text[2]);
    o.WaveZoneSafetyBB = BoxNumber(b.Text[3]);
    o.WaveZoneNormalBB = BoxNumber(b.Text[4]);
    o.BackColor = b.BackColor;
    o.AddLine = b.AddLine;
    o.TaniKyoriAcc = b.TaniKyoriAcc;
    o.TaniKyoriDeAcc = b.TaniKyoriDeAcc;
    return o;
}
