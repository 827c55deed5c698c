#pragma once
// Checks of the GPS logger's replies to the steps of a download or an erase.
#include <QString>

struct MtkDownloadState;

// The line is the positive acknowledgement ("$PMTK001,<command>[,<sub>],3") of the step.
// The line is replaced by its upper-case body when it verifies. With LoggerAutoSetting on,
// the flag 2 to the log stop (step 5) counts as success.
bool CheckMtkAck(int step, QString& line);

// Checks data line `index` of the reply to the state's Step and, on success, replaces it by
// its last field. Steps without data lines accept any line unchanged. A memory-read line
// must name its own address: CurrentAddress + index × min(DataSize, 2048).
bool CheckMtkReplyLine(const MtkDownloadState& state, QString& line, int index);
