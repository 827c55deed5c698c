#pragma once
// The installation's general settings: the company code kept in the Company table, the
// support-sheet folder, the import server's port, the operation-data backup, the map and
// address folders with the place-match radius and the map display switches, and whether the
// main window may be resized.
#include <QString>

struct CompanyIds;
struct GlobalConfig;
class DbConnection;

struct BaseConfigSettings {
    QString ConsultingDir;
    quint16 DBPort = 0;
    bool BackupEnable = false;
    QString BackupDir;
    bool HasMap = false;   // map software present: the folders, house shapes and address display are taken
    QString MapDir;
    QString AdrDir;
    qint32 Radius = 0;
    bool HouseScale = false;
    bool DispAddress = false;
    bool Extension = false;   // the hidden extension flag, written back as it was loaded
    bool MainResize = false;

    static BaseConfigSettings FromConfig(const GlobalConfig& config);
    // Writes every setting, then takes the values into `config`.
    void Save(GlobalConfig& config) const;

    // "1" + "000001" (+ "00" + "00" with five levels); "0" when ID is not positive.
    static QString CompanyCodeText(const CompanyIds& ids, bool levelFive);
    // Splits a typed code from its right end: SID and BID (two digits each, five levels only),
    // EID (six digits), ID the rest.
    static CompanyIds ParseCompanyCode(const QString& text, bool levelFive);
    static bool SameCompany(const CompanyIds& a, const CompanyIds& b);
    // Replaces the Company row; the caller holds the transaction.
    static bool WriteCompany(DbConnection& db, const CompanyIds& ids, bool levelFive, QString& error);

    // What leaving a box accepts (trimmed text).
    static bool AcceptsCompanyCode(const QString& text);
    static bool AcceptsPort(const QString& text);
    static bool AcceptsRadius(const QString& text);
    static bool AcceptsFolder(const QString& text);
};
