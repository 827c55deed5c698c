// Event step of card data: the recorder's events, toll-gate passages and roll calls, and the
// collection and disposal results where the schema keeps them.
#include "server/readers/CardReaders.h"
#include "server/readers/ChannelTimeline.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Far beyond any toll an expressway gate charges for one passage, in yen.
constexpr double kMaxToll = 999999;

int32_t NumField(const QStringList& f, int i)
{
    return RoundToLong(LeadingNumber(f[i]));
}

// The toll of a passage's field, or nothing when the field holds no number a gate can charge
// ("inf", "nan", text without digits, a number beyond any double): a damaged line, not a passage
// of 0 yen. An empty field is no toll.
std::optional<double> TollField(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QChar(0x3000));
    if (s.isEmpty())
        return 0.0;
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const double v = std::strtod(m.captured(0).toLatin1().constData(), nullptr);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// A field quoted in a message, without the control characters that would end the reply's record.
QString Printable(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

bool SameVehicle(const QStringList& f, int32_t truckId)
{
    return LeadingNumber(f[0]) == double(truckId);
}

// The date of field i when it is valid and within the operation's span (both ends included).
std::optional<QDateTime> DateInSpan(const QStringList& f, int i, const OperationDay& op)
{
    const auto d = ParseCardDate(f[i]);
    if (!d || *d < op.StartTime || *d > op.EndTime)
        return std::nullopt;
    return d;
}

QString Stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// The name of a line file of the card as the reply tells it.
QString CardFileName(const ReadRequest& request, const QString& rel)
{
    return QDir(request.Folder).relativeFilePath(FindCardFile(request.Folder, rel));
}

// Lines of a file that an intact recorder cannot have written, counted and told once per file
// with the first of them.
class DamagedLines {
public:
    void add(const QString& first)
    {
        if (count_++ == 0)
            first_ = first;
    }
    // `text` holds the count (%1) and the first line (%2).
    void tell(ReadRequest& request, const QString& proc, const QString& name, const QString& text) const
    {
        if (count_ > 0)
            AddReaderNotice(request, proc, name + text.arg(count_).arg(first_));
    }

private:
    int count_ = 0;
    QString first_;
};

// A recorder writes each line once: a line repeated to the byte (the same second with the same
// fields) is a copy, however many times and wherever it is repeated, and is registered once.
class LineCopies {
public:
    // True when the line was read before in this file.
    bool copy(const QString& line, const QDateTime& when)
    {
        if (!seen_.contains(line)) {
            seen_.insert(line);
            return false;
        }
        copies_.add(Stamp(when));
        return true;
    }
    void tell(ReadRequest& request, const QString& proc, const QString& name) const
    {
        copies_.tell(request, proc, name,
                     QStringLiteral("に前の行と同じ内容の行が%1行あります（最初は %2 の行）。同じ行は一度だけ登録します"));
    }

private:
    QSet<QString> seen_;
    DamagedLines copies_;
};

std::optional<QStringList> OpenLines(const ReadRequest& request, const QString& rel,
                                     std::optional<QString>* unended = nullptr)
{
    const QString path = FindCardFile(request.Folder, rel);
    if (path.isEmpty())
        return std::nullopt;
    auto lines = ReadTextLines(path, unended);
    if (!lines)
        throw ReaderError(ReaderErr::FileNotFound, QStringLiteral("ファイルが見つかりません。"));
    return lines;
}
} // namespace

void ConfirmEvents(ReadRequest& request, EventItems& events, EventItems& candidates)
{
    if (candidates.size() < 2)
        return;
    OperationDay& op = request.Ops[0];
    const int maxDays = request.DataKind == 0 ? 7 : 10;
    // Lines past the header's end are not the trip's, but they pair as the recorder wrote them:
    // a state started in the trip and ended after it runs to the trip's end.
    const QDateTime end = op.EndTime;
    bool logon = false;
    QDateTime logonTime;
    size_t p = 0;
    int accepted = 0;
    std::vector<size_t> starts;   // the starts of paired states, by index

    auto accept = [&](EventItem& e) {
        if (e.Discard != 0 && e.Date <= end) {
            e.Discard = 0;
            ++accepted;
        }
    };
    for (size_t b = 1; b < candidates.size(); ++b) {
        EventItem& e = candidates[b];
        const int code = e.EventNo;
        if (code == 1) {
            logon = true;
            logonTime = e.Date;
            accept(e);
            p = b;
            continue;
        }
        if (!logon)
            continue;
        // A start stays pending until its end is seen, one in the logon's own second too (an end
        // pairs it as any other).
        if (code >= 7 && code <= 17 && code % 2 == 1) {
            starts.push_back(b);
            continue;
        }
        if (e.Date == logonTime)
            continue;
        if (code == 3) {
            accept(e);
            if (e.Date.date() < op.EndTime.date()) {
                op.EndTime = e.Date;
                op.DayCount = int(std::min<int64_t>(DayDiff(op.StartTime, op.EndTime) + 1, maxDays));
                op.Date = WallTime(op.EndTime.date());
                TrimMonthCosts(request);
            }
        } else if (code == 4 || code == 5 || code == 6) {
            accept(e);
        } else if (code >= 8 && code <= 18 && code % 2 == 0) {
            for (size_t s = p; s < b; ++s)
                if (candidates[s].EventNo == code - 1) {
                    accept(candidates[s]);
                    accept(e);
                    p = b + 1;
                    break;
                }
        } else {
            accept(e);
        }
    }
    // A cut event file may have lost the end of a state open at its last whole line: the state
    // keeps what it had up to there (its strips and times end with the file), as an unpaired
    // state does. A start with an end of its own after it was left unpaired by the rule above.
    if (request.EventFileEnd.isValid()) {
        for (const size_t s : starts) {
            const int end = candidates[s].EventNo + 1;
            bool ended = false;
            for (size_t k = s + 1; k < candidates.size() && !ended; ++k)
                ended = candidates[k].EventNo == end;
            if (!ended)
                accept(candidates[s]);
        }
    }
    if (accepted == 0)
        return;
    EventItems list(1);
    list.reserve(size_t(accepted) + 1);
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].Discard == 0)
            list.push_back(candidates[i]);
    events = std::move(list);
}

namespace {
// One more event in a 16-bit counter of the operation record; beyond its range the event read
// fails as it does for any number too large for its field.
void countOne(int16_t& counter)
{
    if (counter == std::numeric_limits<int16_t>::max())
        throw ReaderError(ReaderErr::Overflow, QStringLiteral("オーバーフローしました。"));
    ++counter;
}

// The recorder ends every line of its event files; a last line without its end was cut while
// being written and its fields cannot be trusted, so it is not registered. Says which file was
// cut and from when on its records are missing: after the time of its last whole line, when
// that line has one. Returns that time (invalid when there is none).
QDateTime TellLineFileCut(ReadRequest& request, const QString& proc, const QString& rel,
                          const QStringList& wholeLines, const QString& records)
{
    const QString path = FindCardFile(request.Folder, rel);
    QString text = QDir(request.Folder).relativeFilePath(path) + QStringLiteral("が途中で切れています。");
    std::optional<QDateTime> last;
    if (!wholeLines.isEmpty()) {
        const QStringList f = wholeLines.back().split(QLatin1Char(','));
        if (f.size() > 2)
            last = ParseCardDate(f[2]);
    }
    text += last ? last->toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QStringLiteral(" より後の")
                 : QStringLiteral("切れた箇所より後の");
    AddReaderNotice(request, proc, text + records + QStringLiteral("は記録がないものとして登録します"));
    return last ? *last : QDateTime();
}
} // namespace

bool ReadEvent(ReadRequest& request, const ServerConfig& config, EventItems& events,
               AlldataWarnItems& warnings, QString& message)
{
    try {
        // The recorder ends every line; a last line without its end was cut while being
        // written, and its fields cannot be trusted.
        std::optional<QString> cutLine;
        const auto lines = OpenLines(request, QStringLiteral("events\\event.dat"), &cutLine);
        if (!lines)
            return true;
        OperationDay& op = request.Ops[0];
        const QString name = CardFileName(request, QStringLiteral("events\\event.dat"));
        struct Line {
            QDateTime Date;
            QStringList Fields;
            bool PastEnd = false;   // dated after the header's end: pairs a start, is not registered
        };
        std::vector<Line> read;
        std::vector<int64_t> times;
        LineCopies copies;
        bool marker = false;
        // Events dated outside the trip (after the header's end, or misdated): not the trip's.
        int outside = 0;
        QDateTime firstOutside;
        QSet<QString> pastCopies;
        for (const QString& line : *lines) {
            QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 8 || !SameVehicle(f, request.TruckID))
                continue;
            const int32_t code = NumField(f, 3);
            if (code == 0 || (code >= 80 && code <= 99)) {
                if (code == 80)
                    marker = true;
                else if (code == 81)
                    marker = false;
                continue;
            }
            if (code >= 28 && code <= 31 && request.DataKind == 0)
                continue;
            const auto date = DateInSpan(f, 2, op);
            if (!date) {
                const auto stated = ParseCardDate(f[2]);
                if (stated && outside++ == 0)
                    firstOutside = *stated;
                // Told with the lines outside the trip; one past its end still ends a state the
                // trip started, and is judged on the file's timeline as the recorder wrote it.
                if (stated && *stated > op.EndTime && code != 1 && !pastCopies.contains(line)) {
                    pastCopies.insert(line);
                    times.push_back(WallSeconds(*stated));
                    read.push_back({*stated, std::move(f), true});
                }
                continue;
            }
            if (copies.copy(line, *date))
                continue;
            times.push_back(WallSeconds(*date));
            read.push_back({*date, std::move(f)});
        }
        // The recorder writes its events in time order: lines off the file's timeline are damaged.
        // Events come at no pace of their own, several in one second as readily as hours apart.
        const ChannelJudgement judged = JudgeChannel(times, ChannelRules{0, 0});
        DamagedLines outOfOrder;
        EventItems candidates(1);
        for (size_t k = 0; k < read.size(); ++k) {
            const QStringList& f = read[k].Fields;
            if (!judged.Sound[k]) {
                if (!read[k].PastEnd)
                    outOfOrder.add(Stamp(read[k].Date));
                continue;
            }
            const int32_t code = NumField(f, 3);
            EventItem e;
            e.Date = code == 1 ? op.StartTime : read[k].Date;
            e.EventNo = code;
            e.Latitude = NumField(f, 4);
            e.Longitude = NumField(f, 5);
            e.DriverID = NumField(f, 6);
            e.CurrentDist = NumField(f, 7);
            if ((code == 60 || code == 61 || code == 72) && f.size() > 8)
                e.OperationID = NumField(f, 8);
            e.Discard = 1;
            candidates.push_back(e);
            if (read[k].PastEnd)
                continue;
            switch (code) {
            case 65: countOne(op.Acceleration); break;
            case 66: countOne(op.Deceleration); break;
            case 67: ++op.CntStart; break;
            case 68: ++op.CntLowSpdOv; break;
            case 69: ++op.CntHighSpdOv; break;
            case 70: ++op.LtRtFromGsensor; break;
            default: break;
            }
        }
        copies.tell(request, QStringLiteral("ReadEvent"), name);
        outOfOrder.tell(request, QStringLiteral("ReadEvent"), name,
                        QStringLiteral("に日時の順序が乱れた行が%1行あります（最初は %2 と記された行）。壊れた行として登録しません"));
        if (cutLine) {
            // The events end where the file does: no state read from it reaches past its end.
            const QDateTime last = TellLineFileCut(request, QStringLiteral("ReadEvent"), QStringLiteral("events\\event.dat"),
                                                   *lines, QStringLiteral("イベント"));
            request.EventFileEnd = last.isValid() ? std::max(last, op.StartTime) : op.StartTime;
        }
        if (outside > 0)
            AddReaderNotice(request, QStringLiteral("ReadEvent"),
                            QDir(request.Folder).relativeFilePath(FindCardFile(request.Folder, QStringLiteral("events\\event.dat"))) +
                                QStringLiteral("に運行の期間（%1 から %2 まで）外の日時のイベントが%3件あります（最初は %4）。"
                                               "運行の記録として登録しません")
                                    .arg(op.StartTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                         op.EndTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                    .arg(outside)
                                    .arg(firstOutside.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
        ConfirmEvents(request, events, candidates);
        if (marker)
            AddAlldataWarn(config, warnings, 9, 0, 0, NoDate(), -1, -1);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadEvent"), e);
    }
    events.assign(1, EventItem{});
    message = QStringLiteral("eventファイルに異常があります");
    return false;
}

void ReadEtcEvent(ReadRequest& request, EventItems& events)
{
    try {
        std::optional<QString> cutLine;
        const auto lines = OpenLines(request, QStringLiteral("events\\etcevent.dat"), &cutLine);
        if (!lines)
            return;
        if (cutLine)
            TellLineFileCut(request, QStringLiteral("ReadEtcEvent"), QStringLiteral("events\\etcevent.dat"), *lines,
                            QStringLiteral("料金所の通過"));
        const OperationDay& op = request.Ops[0];
        int32_t prevGate = 0, prevToll = 0;
        int count = 0;
        LineCopies copies;
        DamagedLines beyond, unreadable, outOfRange;
        for (const QString& line : *lines) {
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 9 || !SameVehicle(f, request.TruckID))
                continue;
            const auto date = DateInSpan(f, 2, op);
            if (!date || copies.copy(line, *date))
                continue;
            // A toll no gate charges is a damaged line; a negative one (a refund) is taken. The
            // field is quoted as the file has it.
            const QString quoted = Stamp(*date) + QStringLiteral(" の「") + Printable(f[8].trimmed().left(20)) + QStringLiteral("」");
            const std::optional<double> field = TollField(f[8]);
            if (!field) {
                unreadable.add(quoted);
                continue;
            }
            if (std::abs(*field) > kMaxToll) {
                beyond.add(quoted);
                continue;
            }
            // A gate, position or driver beyond its field's range damages its line alone.
            const auto gate = WholeNumber(LeadingNumber(f[3]) * 1000 + LeadingNumber(f[4]));
            const auto latitude = WholeNumber(LeadingNumber(f[5]));
            const auto longitude = WholeNumber(LeadingNumber(f[6]));
            const auto driver = f.size() > 9 ? WholeNumber(LeadingNumber(f[9])) : std::optional<int32_t>(0);
            if (!gate || !latitude || !longitude || !driver) {
                outOfRange.add(Stamp(*date));
                continue;
            }
            EventItem e;
            e.Date = *date;
            e.EventNo = 62;
            e.PlaceID = *gate;
            e.Latitude = *latitude;
            e.Longitude = *longitude;
            e.OperationID = RoundToLong(*field);
            e.DriverID = *driver;
            const int32_t toll = e.OperationID;
            if (toll == 0 && e.DriverID == 0) {
                e.CurrentDist = 1;
            } else if (*gate == prevGate && prevToll <= 0) {
                // The first passage compares with the starting gate code 0 and toll 0, and so
                // is type 3 when its own gate code is 0; only a previous passage is marked too.
                e.CurrentDist = 3;
                if (count > 0 && events.size() > 1)
                    events.back().CurrentDist = 3;
            } else {
                e.CurrentDist = 2;
            }
            events.push_back(e);
            ++count;
            prevGate = *gate;
            prevToll = toll;
        }
        const QString name = CardFileName(request, QStringLiteral("events\\etcevent.dat"));
        const QString proc = QStringLiteral("ReadEtcEvent");
        copies.tell(request, proc, name);
        beyond.tell(request, proc, name,
                    QStringLiteral("に料金所が請求できない料金の通過が%1件あります（最初は %2）。これらの通過は登録しません"));
        unreadable.tell(request, proc, name,
                        QStringLiteral("に料金が数として読めない通過が%1件あります（最初は %2）。これらの通過は登録しません"));
        outOfRange.tell(request, proc, name,
                        QStringLiteral("に料金所番号・位置・乗務員の値が範囲を超えた通過が%1件あります（最初は %2 の行）。"
                                       "これらの通過は登録しません"));
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadEtcEvent"), e);
    }
}

void TallyTolls(ReadRequest& request, const EventItems& events)
{
    const OperationDay& op = request.Ops[0];
    request.EtcCount = 0;
    request.EtcTotal = 0;
    for (size_t i = 1; i < events.size(); ++i) {
        const EventItem& e = events[i];
        const int32_t toll = e.OperationID;
        if (e.EventNo != 62 || toll == 0)
            continue;
        ++request.EtcCount;
        request.EtcTotal += toll;
        const int64_t month = int64_t(e.Date.date().year() - op.StartTime.date().year()) * 12 +
                              e.Date.date().month() - op.StartTime.date().month() + 1;
        if (request.MonthCosts.size() > 1 && month >= 1 && month < int64_t(request.MonthCosts.size())) {
            request.MonthCosts[size_t(month)].Quantity2 += 1;
            request.MonthCosts[size_t(month)].Cost2 += toll;
        }
    }
}

void ReadCallEvent(ReadRequest& request, EventItems& events, CallItems& calls)
{
    // Told for the lines read, also when a later line fails the read.
    LineCopies copies;
    try {
        std::optional<QString> cutLine;
        const auto lines = OpenLines(request, QStringLiteral("events\\callevent.dat"), &cutLine);
        if (!lines)
            return;
        if (cutLine)
            TellLineFileCut(request, QStringLiteral("ReadCallEvent"), QStringLiteral("events\\callevent.dat"), *lines,
                            QStringLiteral("点呼"));
        const OperationDay& op = request.Ops[0];
        for (const QString& line : *lines) {
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 8 || !SameVehicle(f, request.TruckID))
                continue;
            const auto date = DateInSpan(f, 2, op);
            if (!date || copies.copy(line, *date))
                continue;
            EventItem e;
            e.Date = *date;
            e.EventNo = 44;
            e.DriverID = NumField(f, 3);
            e.Latitude = NumField(f, 4);
            e.Longitude = NumField(f, 5);
            events.push_back(e);

            if (calls.empty())
                calls.resize(1);
            CallItem c;
            c.EventSeqNo = NumField(f, 1);
            c.RCDate = *date;
            c.DriverID = e.DriverID;
            c.Latitude = e.Latitude;
            c.Longitude = e.Longitude;
            c.AlclAns = NumField(f, 6);
            c.ReverseFlg = NumField(f, 7);
            c.TenkoID = f.size() > 8 ? NumField(f, 8) : 0;
            calls.push_back(c);
            const int u = int(f.size()) - 1;
            if (u >= 10) {
                CallItem& added = calls.back();
                const int n = (u - 9) / 2 + 1;
                for (int k = 1; k <= n; ++k) {
                    TenkoAnswer a;
                    a.SeqNo = StrictLong(f[7 + 2 * k]);
                    a.Ans = 8 + 2 * k <= u ? StrictLong(f[8 + 2 * k]) : 0;
                    added.Answers.push_back(a);
                }
            }
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadCallEvent"), e);
    }
    copies.tell(request, QStringLiteral("ReadCallEvent"), CardFileName(request, QStringLiteral("events\\callevent.dat")));
}

namespace {
QDateTime DateOrZero(const QString& text)
{
    const auto d = ParseCardDate(text);
    return d ? *d : ZeroDate();
}

float SingleField(const QString& text)
{
    const double v = LeadingNumber(text);
    if (std::abs(v) > 3.4028234663852886e38)
        throw ReaderError(ReaderErr::Overflow, QStringLiteral("オーバーフローしました。"));
    return float(v);
}

// Reads a result file; false on a rejected header or an error (logged).
template <typename Row>
bool ReadResultFile(ReadRequest& request, const QString& rel, const QString& proc, int rowFields,
                    bool shortHeaderIsError, std::vector<Row>& rows, QString& message,
                    const QString& failMessage, Row (*convert)(const QStringList&), bool keepSid)
{
    try {
        const auto lines = OpenLines(request, rel);
        if (!lines)
            return true;
        if (lines->isEmpty())
            throw ReaderError(ReaderErr::PastEnd, QStringLiteral("ファイルにこれ以上データがありません。"));
        const QStringList h = lines->first().split(QLatin1Char(','));
        if (h.size() < 3) {
            if (shortHeaderIsError && h.size() >= 2)
                throw ReaderError(ReaderErr::Subscript, QStringLiteral("インデックスが有効範囲にありません。"));
            message = failMessage;
            return false;
        }
        if (!SameVehicle(h, request.TruckID) || !ParseCardDate(h[2])) {
            message = failMessage;
            return false;
        }
        if (keepSid)
            request.SID = RoundToLong(LeadingNumber(h[2]));
        if (rows.empty())
            rows.resize(1);
        for (qsizetype i = 1; i < lines->size(); ++i) {
            const QStringList f = (*lines)[i].split(QLatin1Char(','));
            if (f.size() < rowFields)
                continue;
            rows.push_back(convert(f));
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, proc, e);
    }
    message = failMessage;
    return false;
}

CollectItem ToCollect(const QStringList& f)
{
    CollectItem c;
    c.SeqNo = NumField(f, 0);
    c.PlaceID = NumField(f, 1);
    c.HinmokuID = NumField(f, 5);
    c.Value = SingleField(f[11]);
    c.VFlg = RoundToInteger(LeadingNumber(f[7]));
    c.MFlg = RoundToInteger(LeadingNumber(f[8]));
    c.StTime = DateOrZero(f[9]);
    c.EdTime = DateOrZero(f[10]);
    return c;
}

DisposalItem ToDisposal(const QStringList& f)
{
    DisposalItem d;
    d.Latitude = NumField(f, 0);
    d.Longitude = NumField(f, 1);
    d.Houkou = RoundToInteger(LeadingNumber(f[2]));
    d.Value = SingleField(f[3]);
    d.StTime = DateOrZero(f[4]);
    d.EdTime = DateOrZero(f[5]);
    return d;
}
} // namespace

bool ReadCollect(ReadRequest& request, CollectItems& collections, QString& message)
{
    return ReadResultFile<CollectItem>(request, QStringLiteral("events\\collect.csv"), QStringLiteral("ReadCollect"), 12,
                                       false, collections, message,
                                       QStringLiteral("回収実績ファイル(collect.csv)に異常があります"), &ToCollect, true);
}

bool ReadDisposal(ReadRequest& request, DisposalItems& disposals, QString& message)
{
    return ReadResultFile<DisposalItem>(request, QStringLiteral("events\\disposal.csv"), QStringLiteral("ReadDisposal"), 6,
                                        true, disposals, message,
                                        QStringLiteral("処分実績ファイル(disposal.csv)に異常があります"), &ToDisposal, false);
}

bool ReadEventData(ReadRequest& request, const ServerConfig& config, EventItems& events,
                   CallItems& calls, CollectItems& collections, DisposalItems& disposals,
                   AlldataWarnItems& warnings, QString& message)
{
    try {
        if (request.DataKind != 0 && request.DataKind != 1)
            return true;
        if (!ReadEvent(request, config, events, warnings, message))
            return false;
        ReadEtcEvent(request, events);
        // The toll passages are a channel of their own: every toll and cost figure is the sum
        // of the passages kept, whatever another file lost.
        TallyTolls(request, events);
        ReadCallEvent(request, events, calls);
        if (!config.HasNP)
            return true;
        if (!ReadCollect(request, collections, message))
            return false;
        return ReadDisposal(request, disposals, message);
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadEventData"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("イベントデータ読込エラー");
    return false;
}
