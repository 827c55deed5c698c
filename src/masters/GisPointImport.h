#pragma once
// Address points of the published position reference data (block-level "GIS001-" files of 13
// columns, district-level "GIS002-" files of 10) registered as places, shifted from WGS84 into
// the Tokyo datum the places are kept in. The whole file is read and converted before anything
// is written, and the rows go in one transaction, so a bad record changes nothing.
#include "masters/MasterCsv.h"

#include <QString>
#include <functional>
#include <vector>

class DbConnection;

enum class GisFileKind { None, Replace, Append };
// By the file's name without its folder, in upper case: "GIS001-" replaces, "GIS002-" appends.
GisFileKind GisFileKindOf(const QString& path);

struct GisPlace {
    QString Name;        // "N" + the joined name parts
    QString Address;     // "A" + the joined name parts
    QString Latitude;    // map position texts
    QString Longitude;
};

// Every place of the file, in file order (block-level files: the representative points only).
// progress(count) after each record with the number of places so far. False with *error
// naming the line when a record is short or a position is not a number, and when the file
// brings no place at all (no record after the heading, or no representative point).
bool ReadGisPointFile(const QString& path, GisFileKind kind, std::vector<GisPlace>* places, QString* error,
                      const std::function<void(qint64)>& progress = {});

// Reads the file and writes its places in one transaction: Replace deletes every place and
// numbers the new ones from 1; Append numbers them after the highest ID and refuses a file
// that would pass 9999999. *count: places written. False with *error: nothing changed.
bool ImportGisPoints(DbConnection& db, const QString& path, GisFileKind kind, qint64* count, QString* error,
                     const std::function<void(qint64)>& progress = {});

// The import command's two GIS imports: run on the program's database, show the count in
// "stbDataCount", end with "GIS取込終了" or the read error box.
void ImportGisPointsReplace(const QString& path, const MasterCsvStatus& status);
void ImportGisPointsAppend(const QString& path, const MasterCsvStatus& status);
