/*
 * Turns an event code into the text shown for it, mostly fixed Japanese wording. A few codes take
 * their text from the trip: driver changes, the option names and the inputs that depend on
 * flgOrvane. An empty result means either that the code has no name or that it does not apply to
 * this trip, and the caller cannot tell which.
 */
#include "core/EventNames.h"

QString GetEventName(const EventNameContext& trip, int32_t code, bool shortForm)
{
    // shortForm affects only codes 7, 9, 13, 15 and 17, where the short text drops the word for
    // "start"; the other codes ignore it.
    auto form = [shortForm](const char* longText, const char* shortText) {
        return QString::fromUtf8(shortForm ? shortText : longText);
    };
    switch (code) {
    case 1: return QStringLiteral("ログオン");
    case 2: return QStringLiteral("記録開始");
    case 3: return QStringLiteral("記録終了");
    case 4: return trip.Driver1Name + QStringLiteral("に交代");
    case 5: return trip.Driver2ID < 1 ? QString() : trip.Driver2Name + QStringLiteral("に交代");
    // A Driver2ID below 1 means there is no second driver to change to, so the text is empty
    // rather than a phrase without a name. Code 4 has no such test.
    case 6: return QStringLiteral("集配完了");
    case 7: return form("休憩開始", "休憩");
    case 8: return QStringLiteral("休憩終了");
    case 9: return form("荷待ち開始", "荷待ち");
    case 10: return QStringLiteral("荷待ち終了");
    case 11: return QStringLiteral("フェリー乗船");
    case 12: return QStringLiteral("フェリー降船");
    case 13: return form("荷積み作業開始", "荷積み作業");
    case 14: return QStringLiteral("荷積み作業終了");
    case 15: return form("荷降ろし作業開始", "荷降ろし作業");
    case 16: return QStringLiteral("荷降ろし作業終了");
    case 17: return form("荷積み＆降ろし作業開始", "荷積み＆降ろし作業");
    case 18: return QStringLiteral("荷積み＆降ろし作業終了");
    case 19: return QStringLiteral("積載量0%");
    case 20: return QStringLiteral("積載量25%");
    case 21: return QStringLiteral("積載量50%");
    case 22: return QStringLiteral("積載量75%");
    case 23: return QStringLiteral("積載量100%");
    case 24: return QStringLiteral("高速道路");
    case 25: return QStringLiteral("一般道");
    case 26: return QStringLiteral("PTO ON");
    case 27: return QStringLiteral("PTO OFF");
    // The door and switch-4 inputs exist only on Orvane units.
    case 28: return trip.flgOrvane == 1 ? QStringLiteral("荷台ドア閉め") : QString();
    case 29: return trip.flgOrvane == 1 ? QStringLiteral("荷台ドア開き") : QString();
    case 30: return trip.flgOrvane == 1 ? QStringLiteral("Switch4 ON") : QString();
    case 31: return trip.flgOrvane == 1 ? QStringLiteral("Switch4 OFF") : QString();
    case 40: return QStringLiteral("走行開始");
    case 41: return QStringLiteral("走行終了");
    case 42: return QStringLiteral("点検整備開始");
    case 43: return QStringLiteral("点検整備終了");
    case 44: return QStringLiteral("点呼実施");
    // Codes 51 to 56 map to indexes 0 to 5, so 53 reads OptionNames[2]. The array must hold at
    // least six names, and a new code in this group needs a matching entry.
    case 51: case 52: case 53: case 54: case 55: case 56:
        return trip.OptionNames[size_t(code - 51)];
    case 60: return QStringLiteral("トレーラ切離");
    case 61: return QStringLiteral("トレーラ接続");
    case 62: return QStringLiteral("ETC:");
    case 63: return QStringLiteral("点検開始");
    case 64: return QStringLiteral("点検終了");
    case 65: return QStringLiteral("急加速");
    case 66: return QStringLiteral("急減速");
    case 67: return QStringLiteral("急発進");
    case 68: return QStringLiteral("速度超過(一般)");
    case 69: return QStringLiteral("速度超過(高速)");
    case 70: return QStringLiteral("急ハンドル");
    case 72: return QStringLiteral("トレーラ変更");
    case 73: return QStringLiteral("最高速度(一般)");
    case 74: return QStringLiteral("最高速度(高速)");
    case 99: return QStringLiteral("クオルバ終了");
    case 101: return QStringLiteral("連続運転警告発生");
    case 102: return QStringLiteral("連続運転警告解除");
    case 103: return QStringLiteral("エンジンON");
    case 104: return QStringLiteral("エンジンOFF");
    case 105: return QStringLiteral("フルアイドリング開始");
    case 106: return QStringLiteral("フルアイドリング終了");
    case 107: return QStringLiteral("一時停止OK");
    case 108: return QStringLiteral("一時停止NG");
    // Reached by negative codes, codes above 108 and the gaps in the numbering, such as 32 to 39,
    // 71 and 100.
    default: return QString();
    }
}
