#pragma once
// The import pipeline of the server (DataIO): one "read" request read from its work folder,
// completed by the statistics, registered in one transaction and finished (roll-call photos,
// work folder, accounting CSV, data-check program), with every stage reported to the client.
#include "server/ImportPipeline.h"
#include "server/Registration.h"

#include <memory>

class DbConnection;
struct ServerConfig;

namespace kvx {

struct ServerContext;

class DataIOPipeline : public ImportPipeline {
public:
    // Both are used only while a request runs, so they may still be empty when the pipeline is
    // made (the server opens its connection after it has its pipeline).
    // The place lists (stop places, non-evaluation and delivery places) come from `context`, the
    // running server's when none is given.
    DataIOPipeline(DbConnection& db, const ServerConfig& config, const ServerContext* context = nullptr)
        : db_(db), config_(config), context_(context) {}
    void DataIO(ReadRequest& request, KvxReplySink& reply) override;

private:
    DbConnection& db_;
    const ServerConfig& config_;
    const ServerContext* context_;
};

// The pipeline of the running server: its one connection and its settings record.
std::unique_ptr<ImportPipeline> MakeImportPipeline();

// The per-import lists, each holding only its empty element 0; the data-check warnings get it
// only when the data-check feature is on.
struct ImportArrays {
    SamplePages Pages;
    EventItems Events;
    CallItems Calls;
    CollectItems Collections;
    DisposalItems Disposals;
    AlldataWarnItems Warnings;
    ImportLists lists() { return {Pages, Events, Calls, Collections, Disposals, Warnings}; }
};
void ResetImportArrays(ImportArrays& arrays, const ServerConfig& config);

// Copies the work folder's "pic_*.gz" into the photo folder of the import's first day (card data
// with photos switched on and an existing image folder only). Failures are logged, never raised.
void SavePicture(const ServerConfig& config, const ReadRequest& request);
// The photo folder of an import: image folder / "yyyymmdd_<vehicle>_<first trip>".
QString PictureFolder(const ServerConfig& config, const ReadRequest& request);
// Starts the data-check program ("Nimbrel.exe" of the program folder) when the data check is on.
void RunNimbrel(const ServerConfig& config, const ReadRequest& request);
// The address of a position: no address search is installed in this server, so always empty.
QString GetAddress(const ServerConfig& config, int32_t latitude, int32_t longitude);
// The accounting CSV of a committed card import (decides itself whether one is due).
void OutputCsv(RegistrationEnv env, const ReadRequest& request, const EventItems& events);

} // namespace kvx
