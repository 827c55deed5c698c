#pragma once
// One master row on its way to the save: taken from the edit boxes of the master page, or
// from a line of its list after a CSV import. What each field holds depends on the master:
//   Class, Belongs: Field1 Name
//   Trucks:         Field1 TruckNo, Field2 RegNumber, Field3 ClassID, Field4 BelongID,
//                   Field5 DriverID (empty: none), Field6 H_RES_01, BBFlag Type
//   Drivers:        Field1 Name, Field2 BelongID
//   Places:         Field1 Name, Field2 Kana, Field3 H_ADDR, Field4 Latitude,
//                   Field5 Longitude, Field6 H_USR_01 (empty: NULL)
//   OptionName:     ID is the driver's ID (VehicleID), Field1 Opt1Name
#include <QString>

struct MasterImportRow {
    QString ID;
    QString Field1;
    QString Field2;
    QString Field3;
    QString Field4;
    QString Field5;
    QString Field6;
    qint16 BBFlag = 0;
};
