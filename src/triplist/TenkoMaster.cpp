/*
 * Keeps the editable list of roll-call questions and stores it as a new version of the set.
 * QuestionList loads the latest version, changes rows and their states in memory only, and hands
 * out the remaining texts; RegisterQuestionSet writes those in one transaction and extends the
 * caller's question vector after the commit. SetAlcoholCheckItem marks one row of a stored version
 * separately.
 */
#include "triplist/TenkoMaster.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <algorithm>

namespace {
// A text cut to the question length in CP932 bytes, never inside a character.
QString CutToBytes(const QString& text)
{
    QString t = text;
    // The limit is in encoded bytes, not characters: 51 double-byte characters take 102 bytes, so
    // one is dropped to reach 100.
    while (Cp932Length(t) > kQuestionMaxBytes)
        t.chop(1);
    return t;
}
} // namespace

qint32 QuestionList::LatestVersion(const std::vector<TenkoQuestion>& questions)
{
    // Element 0 is a placeholder, so a size of 1 means no questions and gives 0. Reading the
    // version from the last element relies on the vector being ordered with the newest set at the
    // end.
    return questions.size() > 1 ? questions.back().TenkoID : 0;
}

void QuestionList::Load(const std::vector<TenkoQuestion>& questions)
{
    rows_.clear();
    const qint32 latest = LatestVersion(questions);
    if (latest == 0)
        return;
    for (size_t i = 1; i < questions.size(); ++i)
        if (questions[i].TenkoID == latest)
            rows_.push_back({questions[i].Dispdata, QuestionState::Loaded});
}

bool QuestionList::IsDuplicateQuestion(const QString& text) const
{
    // Cancelled rows do not count, so a text can be entered again after its row was cancelled. The
    // comparison is exact, including case.
    return std::any_of(rows_.begin(), rows_.end(), [&](const QuestionRow& r) { return !r.cancelled() && r.Text == text; });
}

QuestionList::EditResult QuestionList::EditQuestionRow(int target, bool replace, double typedRow, const QString& typed)
{
    const QString text = typed.trimmed();
    // The checks run in a fixed order and the first failure decides the message and focus box. The
    // typed number matters only when replacing; the row changed is still target.
    if (replace && (typedRow < 1 || typedRow > Count()))
        return {QStringLiteral("行番号が正しくありません。"), 1, 0};
    if (text.isEmpty())
        return {QStringLiteral("点呼内容を入力してください。"), 2, 0};
    if (IsDuplicateQuestion(text))
        return {QStringLiteral("点呼内容が既に設定されています。"), 2, 0};
    if (replace && (target < 1 || target > Count()))
        return {QStringLiteral("行番号が正しくありません。"), 1, 0};
    int row = target;
    // With three rows, target 0 appends as row 4, while target 2 inserts at row 2 and pushes the
    // old row 2 down to 3.
    if (!replace) {
        if (row < 1 || row > Count())
            row = Count() + 1;
        rows_.insert(rows_.begin() + (row - 1), QuestionRow{});
    }
    // A replaced row also becomes Added, even if it was loaded, so HasQuestionChanges notices the
    // new text.
    rows_[size_t(row - 1)] = {CutToBytes(text), QuestionState::Added};
    return {{}, 0, row};
}

QString QuestionList::ToggleQuestionCancel(int row)
{
    if (row < 1 || row > Count())
        return {};
    QuestionRow& r = rows_[size_t(row - 1)];
    // Four states are kept instead of a plain flag so that a restored row returns to what it was,
    // Loaded or Added.
    switch (r.State) {
    case QuestionState::Loaded: r.State = QuestionState::LoadedCancelled; break;
    case QuestionState::Added: r.State = QuestionState::AddedCancelled; break;
    default:
        // The row itself is still cancelled here and is skipped by the test, so a match means
        // another active row has taken the text meanwhile.
        if (IsDuplicateQuestion(r.Text))
            return QStringLiteral("点呼内容が既に存在するため、復活できません");
        r.State = r.State == QuestionState::LoadedCancelled ? QuestionState::Loaded : QuestionState::Added;
        break;
    }
    return {};
}

bool QuestionList::HasQuestionChanges() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const QuestionRow& r) {
        return r.State == QuestionState::Added || r.State == QuestionState::LoadedCancelled;
    });
}

QStringList QuestionList::RegisteredTexts() const
{
    QStringList texts;
    for (const QuestionRow& r : rows_)
        if (!r.cancelled() && !r.Text.trimmed().isEmpty())
            texts << r.Text.trimmed();
    return texts;
}

bool RegisterQuestionSet(DbConnection& db, std::vector<TenkoQuestion>& questions, const QStringList& texts,
                         qint32* version, QString* error)
{
    // A set without a row would leave the recorders without any current question.
    if (texts.isEmpty()) {
        if (error)
            *error = QStringLiteral("点呼内容を入力してください。");
        return false;
    }
    // The error text is taken before the rollback, which could replace it. The transaction test
    // covers a failed start, when there is nothing to roll back.
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();
    // Another program may have registered a version since the questions were loaded.
    bool ok = false;
    const qint32 stored = qint32(NzInteger(db.scalar(QStringLiteral("SELECT MAX(TenkoID) FROM TenkoMst"), {}, &ok)));
    if (!ok)
        return fail();
    // If memory holds version 4 but the table already has 6, the new set becomes 7 and does not
    // collide with the other program's rows.
    const qint32 next = std::max(QuestionList::LatestVersion(questions), stored) + 1;
    // New rows are collected apart, so a failure halfway leaves the caller's vector as it was.
    std::vector<TenkoQuestion> added;
    for (int k = 0; k < texts.size(); ++k) {
        // Texts that came from Load were never cut, so the limit is applied here as well.
        const QString text = CutToBytes(texts[k]);
        if (!db.execute(QStringLiteral("INSERT INTO TenkoMst (TenkoID,SeqNo,Dispdata,REC_NewDate,REC_UpDate,REC_DelFlag) "
                                       "VALUES (?,?,?,GETDATE(),GETDATE(),0)"),
                        {next, k + 1, text}))
            return fail();
        added.push_back({next, k + 1, text, 0});
    }
    // Older versions are only flagged, not removed. Sharing the transaction with the inserts means
    // a failure leaves the previous set current.
    if (!db.execute(QStringLiteral("UPDATE TenkoMst SET REC_DelFlag=1 WHERE TenkoID<>? AND REC_DelFlag=0"), {next}))
        return fail();
    if (!db.commit())
        return fail();
    // Appending at the end keeps the order LatestVersion depends on, since next is higher than the
    // version found there before.
    questions.insert(questions.end(), added.begin(), added.end());
    if (version)
        *version = next;
    return true;
}

bool SetAlcoholCheckItem(DbConnection& db, qint32 version, int seqNo, QString* error)
{
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();
    // Clearing the whole version first removes the earlier mark; with seqNo 0 this is the only
    // update. A failure in the second update rolls back this one too, so the old mark stays.
    if (!db.execute(QStringLiteral("UPDATE TenkoMst SET CheckAlc=0 WHERE TenkoID=?"), {version}))
        return fail();
    if (seqNo > 0 && !db.execute(QStringLiteral("UPDATE TenkoMst SET CheckAlc=1 WHERE TenkoID=? AND SeqNo=?"), {version, seqNo}))
        return fail();
    if (!db.commit())
        return fail();
    return true;
}
