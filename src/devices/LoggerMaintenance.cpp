/*
 * Carries out the maintenance operations on a connected logger: cold start, NMEA output on or off,
 * a memory dump or receive test, and the factory reset. Each one blocks until it is done, talks
 * through the shared LoggerToolConversation and updates the page through hooks that may be unset.
 * The port is opened for each operation, and the exits after that run through one closing routine
 * that frees the page and shows a single result message. The dump and the reset differ on failure:
 * the dump ends the conversation with the output resumed, the reset just closes the port.
 */
#include "devices/LoggerMaintenance.h"

#include "core/CommonHelpers.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "devices/LoggerPause.h"
#include "platform/GpsCom.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStringList>
#include <vector>

namespace {

const QString kNotConnected = QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません");
const QString kSendError = QStringLiteral("送信エラーが発生しました。");
const QString kQueryTimeout = QStringLiteral("GPSとの通信がタイムアウトしました");
const QString kReceiveError = QStringLiteral("受信エラーが発生しました。");
const QString kGeneral = QStringLiteral("送受信エラーが発生しました。");
const QString kReceiveTest = QStringLiteral("受信テスト");

QString title() { return QCoreApplication::applicationName(); }

// Keeps the window alive during the blocking loops; other event handlers can therefore run in the
// middle of an operation.
void yield() { QCoreApplication::processEvents(); }

} // namespace

LoggerMaintenance::LoggerMaintenance(LoggerToolConversation& conversation, ToolCommandHooks hooks)
    : c_(conversation), hooks_(std::move(hooks))
{
}

// Common failure ending: lamp off, conversation ended or port merely closed, progress back to 0,
// then the message. With resume false, the unit's output is left as it is. An empty message is
// replaced by the general one.
bool LoggerMaintenance::fail(const QString& message, bool resume)
{
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    if (resume)
        c_.EndConversation();
    else
        c_.ClosePort();
    if (hooks_.SetProgress)
        hooks_.SetProgress(0);
    Dialogs().message(DialogIcon::None, title(), message.isEmpty() ? kGeneral : message);
    return false;
}

bool LoggerMaintenance::ConfirmAndRunFullColdStart()
{
    if (!Dialogs().askYesNo(title(), QStringLiteral("Full ColdStartしてもよろしいですか？\r\r※設定およびログは消えません。")))
        return false;
    return RunFullColdStart();
}

namespace {

// The frame of the three receiver commands: busy page, lamp, port, one message.
template <typename Talk>
bool runReceiverCommand(LoggerToolConversation& c, const ToolCommandHooks& hooks, Talk talk)
{
    if (hooks.SetBusy)
        hooks.SetBusy(true);
    if (hooks.SetIndicator)
        hooks.SetIndicator(true);
    QString message;
    bool ok = false;
    // talk runs only on an open port and must fill message when it returns false.
    if (!c.OpenPort())
        message = kNotConnected;
    else
        ok = talk(message);
    if (hooks.SetIndicator)
        hooks.SetIndicator(false);
    c.EndConversation();   // a failure after the output stop still resumes it
    Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(),
                      ok ? QStringLiteral("実行完了しました。") : message);
    // Comes after the dialog, so the page stays busy until the user has closed the message.
    if (hooks.SetBusy)
        hooks.SetBusy(false);
    return ok;
}

} // namespace

bool LoggerMaintenance::RunFullColdStart()
{
    return runReceiverCommand(c_, hooks_, [this](QString& message) {
        // The order matters: output off, step 28, output on. The first send that fails skips the
        // rest, and the frame's EndConversation then takes care of the output.
        if (!c_.StopOutput() || !c_.Send(28) || !c_.ResumeOutput()) {
            message = kSendError;
            return false;
        }
        return true;
    });
}

bool LoggerMaintenance::ResumeNmeaOutput()
{
    return runReceiverCommand(c_, hooks_, [this](QString& message) {
        if (!c_.ResumeOutput()) {
            message = kSendError;
            return false;
        }
        // Gives the resumed output time to arrive, so that the flush after it discards those first
        // bytes.
        LoggerPause(300);
        c_.FlushToolInput();
        return true;
    });
}

// Clearing OutputStopped after a successful stop keeps the EndConversation in the frame from
// turning the output straight back on.
bool LoggerMaintenance::StopNmeaOutput()
{
    return runReceiverCommand(c_, hooks_, [this](QString& message) {
        if (!c_.StopOutput()) {
            message = kSendError;
            return false;
        }
        c_.OutputStopped = false;   // stopping is what was asked for
        return true;
    });
}

// With the backup enabled, each dump gets a folder named to the second inside a folder for its
// month. Otherwise it goes to the desktop under a fixed name, where a new dump replaces the
// earlier one.
QString LoggerMaintenance::DumpPath(const QDateTime& now)
{
    const BackupConfig& backup = TheConfig().CardDataBackup;
    if (backup.Enable && !backup.Dir.isEmpty()) {
        return QDir(backup.Dir).filePath(QStringLiteral("BKUP") + now.toString(QStringLiteral("yyyy年MM月")) + QLatin1Char('/')
                                         + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral("/Marugoto.bin"));
    }
    return QDir(GetDesktopPath()).filePath(QStringLiteral("Marugoto.bin"));
}

// Reads the used part of the logger's memory block by block. Mode 1 writes it to the dump file;
// another mode runs the same transfer as a test and writes nothing. The size comes from the unit,
// each block is requested by address, and its reply lines are placed in a buffer before the block
// is written.
bool LoggerMaintenance::ReceiveWholeMemory(int mode)
{
    const bool whole = mode == 1;
    if (hooks_.SetReceiveTestCaption)
        hooks_.SetReceiveTestCaption(kReceiveTest);
    if (hooks_.SetProgress)
        hooks_.SetProgress(0);
    if (hooks_.SetBusy)
        hooks_.SetBusy(true);

    const FlashDataConfig& flash = TheConfig().FlashDataConfig;
    // D is the block size, 65536 when the setting is not positive.
    const qint32 D = flash.DataSize > 0 ? flash.DataSize : 65536;
    const qint32 R = flash.RetryCount;
    QString path;
    if (whole) {
        path = DumpPath(QDateTime::currentDateTime());
        const BackupConfig& backup = TheConfig().CardDataBackup;
        if (backup.Enable && !backup.Dir.isEmpty()) {
            // The month folder is the parent of the stamp folder, so it has to be created first.
            const QString stampFolder = QFileInfo(path).absolutePath();
            const QString monthFolder = QFileInfo(stampFolder).absolutePath();
            if (!ExistsPath(monthFolder, true))
                CreateFolderIfMissing(monthFolder);
            if (!ExistsPath(stampFolder, true))
                CreateFolderIfMissing(stampFolder);
        }
    }
    if (hooks_.ShowProgressBar)
        hooks_.ShowProgressBar(true);
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(true);

    // The image goes to a temporary file beside the dump and replaces it only when whole.
    QSaveFile file(path);
    // The exits below all pass through here. On failure the temporary file is dropped, so an
    // earlier dump of the same name stays as it was.
    auto finish = [&](bool ok, const QString& message) {
        if (!ok) {
            if (file.isOpen())
                file.cancelWriting();
            fail(message, true);
        } else {
            c_.ClosePort();
            if (hooks_.SetProgress)
                hooks_.SetProgress(0);
            if (hooks_.SetIndicator)
                hooks_.SetIndicator(false);
            Dialogs().message(DialogIcon::None, title(), QStringLiteral("受信成功"));
        }
        c_.ClosePort();
        if (hooks_.ShowProgressBar)
            hooks_.ShowProgressBar(false);
        if (hooks_.SetBusy)
            hooks_.SetBusy(false);
        return ok;
    };

    if (!c_.OpenPort())
        return finish(false, kNotConnected);
    if (!c_.StopOutput())
        return finish(false, kSendError);

    // Sends one query and takes the fourth field of the reply as a hexadecimal number:
    // "$PMTK182,3,8,00012000" gives 73728. A wrong prefix, another number of fields or a field
    // that is not hexadecimal fails the query.
    auto query = [&](int step, const QString& prefix, qint64& value, QString& message) {
        if (!c_.Send(step)) {
            message = kSendError;
            return false;
        }
        if (c_.ReadReplyLine() != 0) {
            message = kQueryTimeout;
            return false;
        }
        const QStringList f = c_.ReplyLine.split(QLatin1Char(','));
        bool ok = false;
        value = f.value(3).toLongLong(&ok, 16);
        if (!c_.ReplyLine.startsWith(prefix) || f.size() != 4 || !ok) {
            message = kReceiveError;
            return false;
        }
        return true;
    };
    QString message;
    qint64 count = 0;
    qint64 used = 0;
    if (!query(3, QStringLiteral("$PMTK182,3,10,"), count, message))
        return finish(false, message);
    if (!query(2, QStringLiteral("$PMTK182,3,8,"), used, message))
        return finish(false, message);
    if (used <= 0)
        return finish(false, QStringLiteral("受信データが存在しません。"));
    // Checked before the size is narrowed to 32 bits. Block start addresses never exceed U - 1, so
    // D * j then fits as well.
    if (D > 65536 || used > INT_MAX)
        return finish(false, kGeneral);
    if (whole) {
        // Without the fallback, open() fails when no temporary file can be made, instead of
        // writing straight over the existing dump.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            return finish(false, kGeneral);
    }

    const qint32 U = qint32(used);
    // L is the number of data bytes expected in each reply line, at most 2048.
    const qint32 L = D >= 2048 ? 2048 : D;
    // J is the index of the last block. For 73728 bytes in blocks of 65536 it is 73727 / 65536 =
    // 1, so two blocks are read.
    const qint32 J = (U - 1) / D;
    qint64 M = U;
    qint64 T = 0;
    int retries = 0;
    int totalRetries = 0;
    std::vector<char> buffer(size_t(D), char(0xFF));
    for (qint32 j = 0; j <= J; ++j) {
        qint32 e = 0;
        bool request = true;
        while (e < D) {
            if (request) {
                c_.State.CurrentAddress = D * j;
                if (!c_.Send(8))
                    return finish(false, kSendError);
                // A repeated request fetches the whole block again, so the bytes counted so far no
                // longer hold.
                e = 0;
                request = false;
            }
            yield();
            const bool read = c_.ReadReplyLine() == 0;
            const QStringList f = c_.ReplyLine.split(QLatin1Char(','));
            // A full line has four fields and two hexadecimal digits for each byte, 4096 digits
            // for 2048 bytes. A time-out or a line of another shape leads to the retry below.
            const bool good = read && f.size() == 4 && f[3].size() == 2 * L;
            if (good) {
                if (!c_.ReplyLine.startsWith(QLatin1String("$PMTK182,8,")))
                    return finish(false, kReceiveError);
                retries = 0;
                bool ok = false;
                // The reply's own address decides where its bytes go, not the order of arrival:
                // address 0x10800 modulo 65536 is offset 2048.
                const qint64 k = qint64(f[2].toULongLong(&ok, 16) % quint64(D));
                const QByteArray bytes = QByteArray::fromHex(f[3].toLatin1());
                // fromHex skips characters that are not hexadecimal, so a corrupted payload comes
                // out shorter than L. The last test keeps the copy inside the buffer.
                if (!ok || bytes.size() != L || k + L > D)
                    return finish(false, kGeneral);
                std::copy(bytes.begin(), bytes.end(), buffer.begin() + k);
                e += L;
                T += L;
                // T also counts repeated lines and the unused rest of the last block, so the
                // percentage can pass 100 and is capped.
                if (hooks_.SetProgress)
                    hooks_.SetProgress(int(qMin<qint64>(100, (T * 100 + U / 2) / U)));
                continue;
            }
            c_.PendingText.clear();
            ++retries;
            ++totalRetries;
            // A good line sets retries back to 0, so R limits failures in a row; with R = 3 the
            // fourth ends the transfer. totalRetries runs on for the caption.
            if (retries > R)
                return finish(false, QStringLiteral("GPSとの通信がタイムアウトしました。"));
            if (hooks_.SetReceiveTestCaption)
                hooks_.SetReceiveTestCaption(kReceiveTest + QLatin1Char('(') + QString::number(totalRetries) + QLatin1Char(')'));
            bool quiet = false;
            // Waits up to ten rounds of half a second until nothing more arrives, since late lines
            // of the old reply would otherwise be counted towards the new request.
            for (int i = 0; i < 10 && !quiet; ++i) {
                c_.FlushToolInput();
                LoggerPause(500);
                yield();
                quiet = c_.Port().InBufferCount() == 0;
            }
            if (!quiet)
                return finish(false, QStringLiteral("リトライ時にエラーが発生しました。"));
            request = true;
        }
        // The last block is cut to what is left: of 73728 bytes the first block writes 65536 and
        // the second 8192.
        const qint64 n = qMin<qint64>(M, D);
        if (whole && file.write(buffer.data(), n) != n)
            return finish(false, kGeneral);
        M -= n;
    }
    c_.FlushToolInput();
    if (!c_.ResumeOutput())
        return finish(false, kSendError);
    // The dump takes its final name only now, after the output was resumed; a failure before this
    // point discards it.
    if (whole && !file.commit())
        return finish(false, kGeneral);
    return finish(true, {});
}

// Resets the unit after a confirmation, erases its memory and then reads three settings back to
// see whether the reset took. A refusal returns false before the port is opened and without a
// further message.
bool LoggerMaintenance::ResetLoggerToFactory()
{
    if (hooks_.SetBusy)
        hooks_.SetBusy(true);
    const QString question = QStringLiteral("ロガーの出荷時設定を行います。\r\rなお、出荷時設定を行うと、ロガーに\r"
                                            "記録されている未取り込みデータが\r【消去】される事をご了承ください。\r\rよろしいですか？\r");
    if (!Dialogs().askYesNo(title(), question)) {
        if (hooks_.SetBusy)
            hooks_.SetBusy(false);
        return false;
    }
    yield();
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(true);

    auto finish = [&](bool ok, const QString& message) {
        if (!ok) {
            // The conversation object outlives this call, so a failure must not leave the long
            // erase time-out or the returned acknowledgement line behind.
            c_.ReplyTimeoutMs = CurrentToolReplyTimeouts().NormalMs;
            c_.ReturnAckLine = false;
            // A unit whose reset did not take keeps its NMEA output off: it is not told to
            // resume before the port closes.
            fail(message, false);
        } else {
            c_.ClosePort();
            if (hooks_.SetIndicator)
                hooks_.SetIndicator(false);
            Dialogs().message(DialogIcon::None, title(), QStringLiteral("ロガーの出荷時設定を行いました。"));
        }
        c_.ClosePort();
        if (hooks_.SetResetButtonEnabled)
            hooks_.SetResetButtonEnabled(true);
        if (hooks_.SetBusy)
            hooks_.SetBusy(false);
        return ok;
    };

    if (!c_.OpenPort())
        return finish(false, kNotConnected);
    if (hooks_.SetResetButtonEnabled)
        hooks_.SetResetButtonEnabled(false);
    if (!c_.Send(11) || !c_.Send(28))
        return finish(false, kGeneral);
    if (!c_.Send(10))
        return finish(false, kSendError);
    // Step 10 went out through Send and not StopOutput, so the stopped output is recorded by hand.
    c_.OutputStopped = true;
    // Three seconds in all, split into ten pauses so that the window can handle events in between.
    for (int i = 0; i < 10; ++i) {
        LoggerPause(300);
        yield();
    }
    c_.FlushToolInput();
    for (const int step : {41, 40, 42})
        if (!c_.Send(step))
            return finish(false, kSendError);
    if (!c_.ResumeOutput())
        return finish(false, kSendError);
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    LoggerPause(800);
    yield();
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(true);
    if (!c_.StopOutput())
        return finish(false, kSendError);

    if (!c_.Send(6))
        return finish(false, kSendError);
    // The erase is answered by an acknowledgement line after a long wait, so both settings change
    // for this one read. They are put back before the result is judged, because the checks below
    // need the normal ones.
    c_.ReplyTimeoutMs = CurrentToolReplyTimeouts().EraseMs;
    c_.ReturnAckLine = true;
    const int erased = c_.ReadReplyLine();
    c_.ReplyTimeoutMs = CurrentToolReplyTimeouts().NormalMs;
    c_.ReturnAckLine = false;
    if (erased != 0)
        return finish(false, kQueryTimeout);
    if (!c_.ReplyLine.startsWith(QLatin1String("$PMTK001,182,6,")))
        return finish(false, kReceiveError);

    // One setting to read back: the step that asks for it, the start of the expected reply and the
    // message shown when the value differs.
    struct Check {
        int step;
        const char* prefix;
        const char* failure;
    };
    const Check checks[] = {
        {31, "$PMTK182,3,2,", "設定できませんでした(1)。再度、試してください。"},
        {43, "$PMTK182,3,6,", "設定できませんでした(2)。再度、試してください。"},
        {39, "$PMTK182,3,3,", "設定できませんでした(3)。再度、試してください。"},
    };
    for (const Check& check : checks) {
        if (!c_.Send(check.step))
            return finish(false, kSendError);
        if (c_.ReadReplyLine() != 0)
            return finish(false, kQueryTimeout);
        if (!c_.ReplyLine.startsWith(QLatin1String(check.prefix)))
            return finish(false, kReceiveError);
        const QStringList f = c_.ReplyLine.split(QLatin1Char(','));
        if (f.size() < 4)
            return finish(false, kGeneral);
        bool ok = false;
        bool set = false;
        // Only the reply to step 31 is hexadecimal, and either of two values is accepted, which
        // differ in the bit 0x1000.
        if (check.step == 31) {
            const quint64 format = f[3].toULongLong(&ok, 16);
            set = ok && (format == 0x0002003F || format == 0x0002103F);
        } else {
            // Compared as numbers, so "10" and "10.0" are equal; step 43 must give 2 and step 39
            // must give 10.
            const double v = f[3].toDouble(&ok);
            set = ok && v == (check.step == 43 ? 2 : 10);
        }
        if (!set)
            return finish(false, QString::fromUtf8(check.failure));
    }
    if (!c_.ResumeOutput())
        return finish(false, kSendError);
    return finish(true, {});
}
