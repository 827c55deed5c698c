/*
 * Judges the unit's replies for the step in hand. A reply first has to pass VerifyMtkSentence and
 * is then compared with the text that step expects, one fixed prefix for acknowledgements and one
 * for data lines. A line that verifies is rewritten in place, so the caller no longer has the raw
 * text even when the comparison then fails.
 */
#include "devices/MtkReply.h"

#include "core/GlobalConfig.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkDownloadState.h"

namespace {

QString ackPrefix(int step)
{
    switch (step) {
    case 1: case 2: case 3: case 31: case 39: case 43: return QStringLiteral("$PMTK001,182,2,");
    case 4: return QStringLiteral("$PMTK001,182,4,");
    case 5: return QStringLiteral("$PMTK001,182,5,");
    case 6: return QStringLiteral("$PMTK001,182,6,");
    case 8: return QStringLiteral("$PMTK001,182,7,");
    case 9: case 10: return QStringLiteral("$PMTK001,314,");
    case 46: return QStringLiteral("$PMTK001,182,16,"); // the unit answers the enable with 16
    case 47: return QStringLiteral("$PMTK001,182,9,");
    case 48: case 49: case 50: case 51: case 52: return QStringLiteral("$PMTK001,182,1,");
    default: return {};
    }
}

} // namespace

bool CheckMtkAck(int step, QString& line)
{
    if (!VerifyMtkSentence(line))
        return false;
    const QString prefix = ackPrefix(step);
    // A step without an entry is refused whatever the unit sends.
    if (prefix.isEmpty())
        return false;
    if (step == 5 && TheConfig().LoggerAutoSetting && line == QStringLiteral("$PMTK001,182,5,2"))
        line = QStringLiteral("$PMTK001,182,5,3");
    // The length test allows exactly one flag character after the prefix: step 5 takes
    // "$PMTK001,182,5,3", 16 characters, and refuses a line with a further field even if that ends
    // in 3.
    return line.size() == prefix.size() + 1 && line.startsWith(prefix) && line.endsWith(QLatin1Char('3'));
}

bool CheckMtkReplyLine(const MtkDownloadState& state, QString& line, int index)
{
    QString prefix;
    switch (state.Step) {
    case 1: prefix = QStringLiteral("$PMTK182,3,7,"); break;
    case 2: prefix = QStringLiteral("$PMTK182,3,8,"); break;
    case 3: prefix = QStringLiteral("$PMTK182,3,10,"); break;
    case 31: prefix = QStringLiteral("$PMTK182,3,2,"); break;
    case 39: prefix = QStringLiteral("$PMTK182,3,3,"); break;
    case 43: prefix = QStringLiteral("$PMTK182,3,6,"); break;
    case 8: {
        const qint64 piece = qMin<qint64>(TheConfig().FlashDataConfig.DataSize, 2048);
        // With CurrentAddress 65536, DataSize 2048 and index 3 this gives 71680, so the line has
        // to begin "$PMTK182,8,00011800,".
        const quint32 address = quint32(qint64(state.CurrentAddress) + qint64(index) * piece);
        prefix = QStringLiteral("$PMTK182,8,%1,").arg(address, 8, 16, QLatin1Char('0')).toUpper();
        break;
    }
    default: return true;
    }
    if (!VerifyMtkSentence(line))
        return false;
    const qsizetype comma = line.lastIndexOf(QLatin1Char(','));
    if (comma < 0 || line.left(comma + 1) != prefix)
        return false;
    line = line.mid(comma + 1);
    return true;
}
