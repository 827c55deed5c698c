#include "server/ImportPipeline.h"

#include "server/ServerLog.h"

namespace kvx {

void InitReadRequest(ReadRequest& request)
{
    request = ReadRequest{};
    request.Ops.assign(1, OperationDay{});
    request.MonthCosts.assign(1, MonthCost{});
    request.BackupFlag = true;
}

QString UnexpectedPipelineMessage()
{
    return QStringLiteral("運行データ処理(ReadData)エラー");
}

void UnavailablePipeline::DataIO(ReadRequest& request, KvxReplySink& reply)
{
    reply.SendReply(request, QStringLiteral("J"), 2);
    WriteLog(request.TruckID, QStringLiteral("DataIO:0:import pipeline not available; ") + request.Folder +
                                  QStringLiteral(" was not imported"));
    reply.SendReply(request, QStringLiteral("J"), 93, UnexpectedPipelineMessage());
}

std::unique_ptr<ImportPipeline> MakeDefaultPipeline()
{
    return std::make_unique<UnavailablePipeline>();
}

} // namespace kvx
