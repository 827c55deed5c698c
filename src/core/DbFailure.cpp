/*
 * Turns a failed ODBC call into a SQLSTATE, a kind of failure and one Japanese line for the user.
 * OdbcSqlState reads the state off the handle, ClassifyDbFailure derives the kind and falls back
 * on the driver's text when the state is too general, and DbFailureReasonText or
 * DbDeletionFailureReasonText chooses the line from both. Nothing is kept between calls apart from
 * the fixed texts, each built on first use.
 */
#include "core/DbFailure.h"
#include "core/DbDeletionFailure.h"

#include <sql.h>
#include <sqlext.h>

// The state must be read before another ODBC call on the same handle, since the next call discards
// the diagnostic records. connectionHandle has to match the handle's real type, as it picks the
// type passed to SQLGetDiagRec.
QString OdbcSqlState(const QVariant& handle, bool connectionHandle)
{
    if (!handle.isValid() || !handle.constData())
        return {};
    SQLHANDLE h = *static_cast<SQLHANDLE const*>(handle.constData());
    if (!h)
        return {};
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Only the state is asked for, so the message buffer is null; a handle without a record gives
    // SQL_NO_DATA, which ends in the empty string.
    const SQLRETURN r = SQLGetDiagRec(connectionHandle ? SQL_HANDLE_DBC : SQL_HANDLE_STMT, h, 1, state, &native,
                                      nullptr, 0, &length);
    if (!SQL_SUCCEEDED(r))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(state)).trimmed().toUpper();
}

DbFailureKind ClassifyDbFailure(const QString& sqlState, const QString& driverText)
{
    // Comparisons are case-sensitive and expect the upper-case form OdbcSqlState returns.
    const QString& s = sqlState;
    if (s == QLatin1String("HYT00") || s == QLatin1String("HYT01") || s == QLatin1String("S1T00")
        || s == QLatin1String("57014"))
        return DbFailureKind::Timeout;
    if ((s.size() == 5 && s.startsWith(QLatin1String("08"))) || s == QLatin1String("57P01")
        || s == QLatin1String("57P02") || s == QLatin1String("57P03"))
        return DbFailureKind::ConnectionLost;
    // A specific state settles the matter before the text is looked at: 23505 with "connection
    // reset" inside the duplicate value stays Other.
    if (!s.isEmpty() && s != QLatin1String("HY000") && s != QLatin1String("S1000"))
        return DbFailureKind::Other;
    for (const char* words : {"timeout expired", "statement timeout"})
        if (driverText.contains(QLatin1String(words), Qt::CaseInsensitive))
            return DbFailureKind::Timeout;
    for (const char* words : {"server closed the connection", "no connection to the server", "connection is dead",
                              "could not send data to server", "could not receive data from server",
                              "communication link failure", "connection reset", "broken pipe",
                              "the connection has been lost", "unable due to the connection lost",
                              "write to the server failed", "read from the server failed"})
        if (driverText.contains(QLatin1String(words), Qt::CaseInsensitive))
            return DbFailureKind::ConnectionLost;
    return DbFailureKind::Other;
}

const QString& DbTransactionLostText()
{
    static const QString text =
        QStringLiteral("データベースとの接続が切れたため、処理を中止しました。もう一度実行してください。");
    return text;
}

const QString& DbOutcomeUnknownText()
{
    static const QString text = QStringLiteral(
        "データベースとの接続が処理の途中で切れたため、処理が反映されたかどうか分かりません。"
        "データを確認し、反映されていなければもう一度実行してください。");
    return text;
}

const QString& DbReconnectFailedText()
{
    static const QString text =
        QStringLiteral("データベースとの接続が切れました。データベースサーバーを確認してください。");
    return text;
}

const QString& DbNotConnectedText()
{
    static const QString text =
        QStringLiteral("データベースに接続できていません。データベースサーバーを確認してください。");
    return text;
}

bool IsTransactionConflict(const QString& sqlState)
{
    return sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01");
}

QString DbFailureReasonText(const QString& sqlState, DbFailureKind kind)
{
    // The kind goes first, as it may rest on the driver's text alone: an empty state with
    // ConnectionLost would otherwise end in the general database error. DbOutcomeUnknownText is
    // not among the results, so a caller that lost the answer to a write has to choose it itself.
    const QString& s = sqlState;
    if (kind == DbFailureKind::Timeout)
        return QStringLiteral("データベースの処理が制限時間内に終わらなかったため、処理を中止しました。");
    if (kind == DbFailureKind::ConnectionLost)
        return DbTransactionLostText();
    // Exact states come before their class: 23505 names the duplicate key, while 23000 falls
    // through to the test on "23".
    if (s == QLatin1String("23505"))
        return QStringLiteral("同じキーのデータがすでにデータベースにあるため、登録できませんでした。");
    if (s == QLatin1String("23503"))
        return QStringLiteral("関連するデータがデータベースにないため、登録できませんでした。");
    if (s == QLatin1String("23502"))
        return QStringLiteral("必要な値が空のため、登録できませんでした。");
    if (s == QLatin1String("23514"))
        return QStringLiteral("データベースの検査条件に合わないため、登録できませんでした。");
    // SQL Server tells every constraint as 23000.
    if (s.startsWith(QLatin1String("23")))
        return QStringLiteral("データベースの整合性の条件に合わないため、登録できませんでした。");
    if (s.startsWith(QLatin1String("22")))
        return QStringLiteral("値がデータベースの列の型や範囲に合わないため、登録できませんでした。");
    if (IsTransactionConflict(s))
        return QStringLiteral("ほかの処理と競合したため、処理を中止しました。もう一度実行してください。");
    // A lock waited for past the session's lock time-out.
    if (s == QLatin1String("55P03"))
        return QStringLiteral("ほかの処理が同じデータを使用中のため、処理を中止しました。もう一度実行してください。");
    if (s.startsWith(QLatin1String("53")))
        return QStringLiteral("データベースサーバーのディスクまたはメモリが足りないため、処理を中止しました。");
    if (s == QLatin1String("42501"))
        return QStringLiteral("データベースの権限が足りないため、処理を中止しました。");
    if (s == QLatin1String("42P01") || s == QLatin1String("42703") || s == QLatin1String("42S02")
        || s == QLatin1String("42S22"))
        return QStringLiteral("データベースに必要な表または列がないため、処理を中止しました。");
    if (s.isEmpty() || s == QLatin1String("HY000") || s == QLatin1String("S1000"))
        return QStringLiteral("データベースのエラーのため、処理を中止しました。");
    return QStringLiteral("データベースのエラー（SQLSTATE %1）のため、処理を中止しました。").arg(s);
}

QString DbDeletionFailureReasonText(const QString& sqlState, DbFailureKind kind)
{
    const QString& s = sqlState;
    // States of classes 22 and 23 are caught here, since DbFailureReasonText words them as a
    // refused registration; 40001 or 55P03 carry no such wording and pass on to it.
    if (kind == DbFailureKind::Other) {
        // A foreign key: rows elsewhere (an office's own table too) still point at what was to go.
        if (s == QLatin1String("23503"))
            return QStringLiteral("関連するデータがデータベースにあり、削除するデータを参照しているため、削除できませんでした。");
        if (s.startsWith(QLatin1String("23")))
            return QStringLiteral("データベースの整合性の条件に合わないため、削除できませんでした。");
        if (s.startsWith(QLatin1String("22")))
            return QStringLiteral("値がデータベースの列の型や範囲に合わないため、削除できませんでした。");
    }
    return DbFailureReasonText(sqlState, kind);
}
