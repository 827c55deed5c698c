#pragma once
// The evaluation templates in table Criterion: listing, reading, writing and deleting them for
// the template pages. Names are always bound, so a name holding a quote is saved and found.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class DbConnection;

// What the template editor holds of one template, single precision as the readers take it.
struct CriterionTemplate {
    QString Name;
    // Wave80Value100, Wave80Value0, Wave60Value100, Wave60Value0, Wave40Value100, Wave40Value0,
    // Wave20Value100, Wave20Value0, WaveValue100, WaveValue0, AcDeValue100, AcDeValue0,
    // AcDeDistValue100, AcDeDistValue0, IdlValue100, IdlValue0, IdlCut.
    std::array<float, 17> ItemValues{};
    std::array<float, 11> SpdLoValues{};   // SpdLo0 .. SpdLo100
    std::array<float, 15> SpdHiValues{};   // SpdHi0 .. SpdHi140
    // Temporary-stop criteria, kept in re-used columns: Mil100 / Mil0, the low-band factors in
    // RevLo0 .. RevLo2300, the high-band factors in RevLo2500, RevHi0 .. RevHi2500, RevPk0, RevPk500.
    float StopRate100 = 100;
    float StopRate0 = 0;
    std::array<float, 11> StopLoFactors = DefaultFactors<11>();
    std::array<float, 15> StopHiFactors = DefaultFactors<15>();

    // Clears the evaluation values and the name; the temporary-stop values stay.
    void ClearValues();

    template <std::size_t N>
    static std::array<float, N> DefaultFactors()
    {
        std::array<float, N> a;
        a.fill(1.0f);
        return a;
    }
};

// Column names in the editor's order. (The import server's readers have their own band
// column lists; these carry another name so that both can be linked into one program.)
const QStringList& ItemValueColumns();       // 17
QStringList TemplateSpdLoColumns();                  // 11
QStringList TemplateSpdHiColumns();                  // 15
QStringList StopLoFactorColumns();           // 11
QStringList StopHiFactorColumns();           // 15

// A typed name as the template pages read it: cut at the first NUL, trimmed, upper case.
QString NormalizeTemplateName(const QString& text);
// The decimal text of a single-precision value, up to seven significant digits.
QString SingleText(float value);

// Every named template, upper case, in name order. ok=false and an empty list on an error.
QStringList ListTemplateNames(DbConnection& db, bool* ok = nullptr);
// Whether a row with exactly this name exists; an empty name or an error is "no".
bool TemplateExists(DbConnection& db, const QString& name);
// Live vehicles (not marked deleted) whose template is exactly `name`; -1 on an error.
int VehiclesUsingTemplate(DbConnection& db, const QString& name);

// A vehicle offered by the editor's vehicle list: the registration number, else the vehicle number.
struct TemplateVehicle {
    qint64 ID = 0;
    QString Caption;
};
// Live vehicles that name a template, by vehicle number. ok=false on an error.
QList<TemplateVehicle> ListTemplateVehicles(DbConnection& db, bool* ok = nullptr);
// The vehicle's template name in upper case; nullopt when it cannot be read.
std::optional<QString> VehicleTemplateName(DbConnection& db, qint64 vehicleId);

// Reads the row of exactly `name`; nullopt when there is none or on an error (then `error` is set).
// With temporary-stop checking the stop values come from the row when RevPk2500 is not 0, else
// 100, 0 and every factor 1; without it they are taken over from `keepStop` untouched.
std::optional<CriterionTemplate> LoadTemplate(DbConnection& db, const QString& name, bool useTemporarilyStop,
                                              const CriterionTemplate& keepStop = {}, QString* error = nullptr);
// Inserts or updates the template named t.Name, each in its own transaction (rolled back on
// failure, the database's reason in `error`). Without temporary-stop checking the mileage pair
// and the engine-speed columns are left as they are (at their defaults on insert).
bool InsertTemplate(DbConnection& db, const CriterionTemplate& t, bool useTemporarilyStop, const QDateTime& now,
                    QString* error = nullptr);
bool UpdateTemplate(DbConnection& db, const CriterionTemplate& t, bool useTemporarilyStop, const QDateTime& now,
                    QString* error = nullptr);
// Deletes the row of exactly `name` (no transaction); false with the database's reason.
bool DeleteTemplate(DbConnection& db, const QString& name, QString* error = nullptr);
