#pragma once
// Carries a GPS logger download or erase from one step to the next: decides whether the reply
// to the current step is complete, checks it, keeps its values, gathers the memory reads into
// 64 KiB sectors for the decoder and sends the next step.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class clsAlarmLong;
class clsGpsCom;
class clsMsgString;
struct MtkDownloadState;

// Decodes the sector standing in SectorBytes (the caller's decoder and open track file).
// CurrentAddress is the address of the sector's first byte during the call.
using MtkSectorDecoder = std::function<void(MtkDownloadState& state)>;

// Appends bytes taken from the port to SectorBytes. The one zero byte a send leaves there
// stands for "nothing received yet" and is replaced.
void AppendMtkReply(MtkDownloadState& state, const QByteArray& bytes);

// The raw dump of the downloaded log, "Logger.bin" in the documents folder.
QString LoggerBinPath();

// One call per poll of the window's timer, after it appended the waiting bytes. True: nothing
// is wrong (the reply is not complete yet, or it was handled and the next step sent, or the run
// has reached its end). False: the run failed, errorText tells why, except after the operator
// refused to go on with a bad format register (Step is then 0 and errorText unchanged).
bool ReceiveMtkResponse(clsGpsCom& port, MtkDownloadState& state, const MtkSectorDecoder& decode,
                        std::shared_ptr<clsMsgString>& message, clsAlarmLong* progress, QString& errorText);
