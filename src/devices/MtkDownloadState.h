#pragma once
// The record of one conversation with the GPS logger (a download or an erase) or of one
// whole-flash image decode, owned by the caller and shared by the command sender, the reply
// handling and the memory decoder.
#include <QByteArray>
#include <QtGlobal>

struct MtkDownloadState {
    qint32 RetriesLeft = 0;     // sends of the current step still allowed
    qint32 Step = 0;            // the step last sent
    QByteArray SectorBytes;     // bytes received for the current step (one zero byte when emptied)
    qint32 CurrentAddress = 0;  // flash address of the next memory read
    qint32 ExpectedLength = 0;  // characters of a complete reply to a memory read
};
