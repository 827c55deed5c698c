#pragma once
// The roll-call question sets (TenkoMst): the edited list of the settings page "点呼" with a
// state per row, and the registration of the list as a new numbered version of the set. A
// registered version is never changed or deleted (roll calls point at it); a new version
// supersedes it.
#include "trip/TenkoQuestions.h"

#include <QString>
#include <vector>

class DbConnection;

// State of an edited row.
enum class QuestionState { Loaded = 0, Added = 1, LoadedCancelled = 2, AddedCancelled = 3 };

struct QuestionRow {
    QString Text;
    QuestionState State = QuestionState::Loaded;
    bool cancelled() const { return State == QuestionState::LoadedCancelled || State == QuestionState::AddedCancelled; }
};

constexpr int kQuestionMaxBytes = 100;   // CP932 bytes of one question text

class QuestionList {
public:
    // The rows of the latest version in `questions` (element 0 unused).
    void Load(const std::vector<TenkoQuestion>& questions);
    static qint32 LatestVersion(const std::vector<TenkoQuestion>& questions);

    const std::vector<QuestionRow>& Rows() const { return rows_; }   // row 1 is Rows()[0]
    int Count() const { return int(rows_.size()); }

    // 追加 (target 0: after the last row), 挿入 (target current row) and 置換 (replace on, the
    // current row; typedRow must name an existing row). Empty text: the message of the refusal
    // and its focus box (1 row number, 2 content); the row that took the text in *row.
    struct EditResult {
        QString Message;
        int FocusBox = 0;
        int Row = 0;
    };
    EditResult EditQuestionRow(int target, bool replace, double typedRow, const QString& text);
    // 取消: cancels or restores row `row`; a refused restore gives its message.
    QString ToggleQuestionCancel(int row);
    bool IsDuplicateQuestion(const QString& text) const;
    bool HasQuestionChanges() const;
    // The texts a registration writes: rows not cancelled and not empty, in order.
    QStringList RegisteredTexts() const;

private:
    std::vector<QuestionRow> rows_;
};

// Registers `texts` as a new version: its number is the higher of the latest in `questions`
// and MAX(TenkoID) read inside the transaction, plus 1; the previous current version is
// superseded. An empty set is refused ("点呼内容を入力してください。" in *error). On success
// `questions` gains the new rows and *version holds the number; on failure it is unchanged.
bool RegisterQuestionSet(DbConnection& db, std::vector<TenkoQuestion>& questions, const QStringList& texts,
                         qint32* version, QString* error);

// Marks row `seqNo` (0: none) of version `version` as the alcohol tester's visual check item.
bool SetAlcoholCheckItem(DbConnection& db, qint32 version, int seqNo, QString* error);
