#pragma once
// The page's maintenance commands for a GPS logger: cold start, NMEA output on and off, the
// whole-memory dump into "Marugoto.bin" and the factory reset. Each is one conversation whose
// outcome is one message through Dialogs(); a command that stopped the unit's NMEA output resumes
// it on its failure path too (best effort) before closing the port.
#include "devices/LoggerToolConversation.h"

#include <QDateTime>
#include <QString>

class LoggerMaintenance {
public:
    LoggerMaintenance(LoggerToolConversation& conversation, ToolCommandHooks hooks = {});

    // Asks "Full ColdStartしてもよろしいですか？" CR CR "※設定およびログは消えません。"; on Yes runs
    // RunFullColdStart. False when declined.
    bool ConfirmAndRunFullColdStart();
    // Output stop, flush, "$PMTK104", output resume; "実行完了しました。". True on success.
    bool RunFullColdStart();
    bool ResumeNmeaOutput();
    bool StopNmeaOutput();

    // mode 0 receive test (nothing written), 1 whole receive into DumpPath(). The file is written
    // under a temporary name in the same folder and renamed over "Marugoto.bin" only when whole.
    // "受信成功" on success. True on success.
    bool ReceiveWholeMemory(int mode);
    // Where a whole receive goes at `now`: the desktop, or with the card-data backup on and its
    // folder set, DIR/"BKUP"yyyy年MM月/yyyy-MM-dd_hhmmss/Marugoto.bin. Creates no folder.
    static QString DumpPath(const QDateTime& now);

    // Asks the question (No default); on Yes resets the unit, erases its log and checks the
    // format, method and interval read back. "ロガーの出荷時設定を行いました。" on success.
    bool ResetLoggerToFactory();

private:
    bool fail(const QString& message, bool resume);

    LoggerToolConversation& c_;
    ToolCommandHooks hooks_;
};
