/*
 * Builds the empty state a read request is parsed into and supplies one fixed error text.
 */
#include "server/ImportPipeline.h"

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

} // namespace kvx
