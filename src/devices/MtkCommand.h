#pragma once
// Builds and sends the GPS logger's command sentences, each named by a step number (1 to 52).
#include <QString>
#include <QtGlobal>
#include <memory>

class clsGpsCom;
class clsMsgString;
struct MtkDownloadState;

// The number put into steps 37 (DGPS source) and 38 (DGPS mode); set before each of them.
extern qint32 MtkCommandParameter;

// The sentence of a step as it goes on the line, CR LF included; empty for a step without one
// (7, 12, 33, 34, 44, 45, outside 1 to 52). Step 8 uses the state's CurrentAddress and the
// DataSize setting; step 32 is the last step-8 sentence built.
QString MtkCommandSentence(int step, const MtkDownloadState& state);
// The label written to the message notifier at debug level 1 and above; empty for none.
QString MtkCommandLabel(int step);

// Sends a step: resets RetriesLeft to RetryCount when the step changes or the count ran out,
// empties SectorBytes, sets Step (step 32, the repeat of a memory read, counts as step 8)
// and, for the first memory read of a download, ExpectedLength. Step 10 flushes the input
// first. After a good send it pauses 10 ms (step 10: 310 ms). False when the port is closed
// (the state untouched) or refused the sentence. An empty notifier is replaced by a new one.
// `sentence`, when given, receives the step's sentence, also when the port is closed.
bool SendMtkCommand(clsGpsCom& port, int step, MtkDownloadState& state, std::shared_ptr<clsMsgString>& notifier,
                    QString* sentence = nullptr);

// Drops whatever the port has received, yielding to the event loop before each read. Always 0.
int FlushLoggerInput(clsGpsCom& port);
