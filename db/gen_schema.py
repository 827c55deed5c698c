#!/usr/bin/env python3
"""Writes db/postgres/schema.sql and db/sqlserver/schema.sql from the one table list below.

Run it after changing a table:  python3 db/gen_schema.py
Both outputs are committed; the build and the tests only read the PostgreSQL file.

Column kinds:
  int     32-bit whole number            integer           / int
  bigint  64-bit whole number            bigint            / bigint
  real    single precision               real              / real
  float   double precision               double precision  / float
  strN    text of at most N characters   varchar(N)        / nvarchar(N)
  text    long text                      text              / nvarchar(max)
  dur     duration "hhh:mm:ss"           varchar(16)       / nvarchar(16)
  ts      date and time                  timestamp         / datetime
  bin     sample series                  bytea             / varbinary(max)
  ident   identity key                   integer identity  / int IDENTITY(1,1)
A kind ending in "!" is NOT NULL with its default.
A kind ending in "?" has no default: the column stays NULL when an insert leaves it out,
for columns whose NULL means something to a reader.

Numbers default to 0 and texts to '' so that inserts naming only some columns work;
dates and series have no default. The stamp columns REC_NewDate and REC_UpDate default
to the current time and REC_DelFlag to 0.
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def seq(prefix, names, kind):
    return [(prefix + str(n), kind) for n in names]


def cols(text):
    """'A int, B real, C str50' -> [(name, kind)]"""
    out = []
    for part in text.split(","):
        part = part.strip()
        if part:
            name, kind = part.split()
            out.append((name, kind))
    return out


STAMPS = cols("REC_NewDate ts, REC_UpDate ts, REC_DelFlag int")

# Each table: name, columns, options.
#   pk: primary key columns; ident_seq: PostgreSQL sequence name of the identity column;
#   index: list of column tuples to index; unique: the same for unique indexes;
#   pg_name / ms_name: per-engine column renames.
TABLES = []
ROWS = []   # rows the system expects: (table, {column: value})


def table(name, columns, **opts):
    TABLES.append((name, columns, opts))


def row(name, values):
    ROWS.append((name, values))


# ---------------------------------------------------------------- trips and their rows

SPEED_BANDS = (cols("Low10 int, Low20 int, Low30 int, Low40 int, Low50 int, Low60 int, Low70 int,"
                    " Low80 int, Low90 int, Low100 int, Low100Over int")
               + seq("High", range(10, 150, 10), "int") + [("High140Over", "int")])
REV_STEPS = list(range(500, 2700, 200))          # 500, 700 … 2500
REV_BANDS = (seq("Low", REV_STEPS, "int") + [("Low2500Over", "int")]
             + seq("High", REV_STEPS, "int") + [("High2500Over", "int")])
G_NAMES = ["le_05", "le_10", "le_15", "le_20", "le_25", "le_30", "le_35", "le_40", "le_45",
           "le_50", "gt_50"]

# The trip header: one row per operation day.
table("General", [("ID", "ident")] + cols("""
    Date ts, TruckID int, StartTime ts, EndTime ts, Mileage real, AvgMileage float,
    Distance real, AccFlow real, DrvTime dur, Waiting dur, Idling real,
    Acceleration int, Deceleration int, AccumRevo float, AccFlowWhileIdle float,
    MaxSpeed int, MaxRev int, IdlingTime dur, InputDate ts, LockFlag int,
    EmptyLoadDist float, EnergyLossHigh float, EnergyLossLow float, LowDist float,
    HighDist float, LowAccFlow float, HighAccFlow float, AccumRevoEx float, ManualFlag int,
    PtoIdlTime dur, FlowWhileIdlPto float, flgOrvane int, WindingFromGsensor float,
    LtRtFromGsensor int""") + STAMPS + cols("""
    EnergyLoss20 float, EnergyLoss40 float, EnergyLoss60 float, EnergyLoss80 float,
    Dist0 float, Dist20 float, Dist40 float, Dist60 float, Dist80 float,
    HiFreqOpAcc int, HiFreqOpDec int,
    MileageFlg int, CntStart int, CntLowSpdOv int, CntHighSpdOv int, CntIdling int,
    PreLowLimit float, PreLowReset float, PreHighLimit float, PreHighReset float,
    PreStart float, PreAcc float, PreDec float, PreDeadZone float, PreMaxG float,
    PreSteering float,
    WaveLikeHighCnt real, WaveLikeLowCnt real"""),
      pk=["ID"], ident_seq="general_id_seq",
      index=[("TruckID", "StartTime"), ("StartTime",), ("EndTime",)])

table("DriversOfOp", [("ID", "ident")] + cols("GeneralID int, DriverID int, ManualFlag int") + STAMPS,
      pk=["ID"], index=[("GeneralID",), ("DriverID",)])

table("EventLog", cols("""
    VehicleID int, Date ts, SeqNo int, GeneralID int, EventNo int, Latitude int,
    Longitude int, DriverID int, CurrentDist int, PlaceID int, OperationID int""") + STAMPS,
      index=[("GeneralID", "SeqNo"), ("EventNo", "Date")])

# One row per calendar day of a trip; the series are packed little-endian samples. Holes: of a
# card page with a hole, one byte a second naming the channels unknown there (1 speeds, 2 the
# event file's states); NULL for a page without one.
table("OpData", cols("""
    GeneralID int, Page int, RecDate ts, RecStart ts, RecEnd ts,
    Speed bin, Revolution bin, Distance bin, AccFlow bin, Latitude bin, Longitude bin,
    Direction bin, Temp1 bin, Temp2 bin, Temp3 bin, Temp4 bin, GSenX bin, GSenY bin,
    GSenZ bin, ManualFlag int, Mileage bin, Holes bin"""),
      index=[("GeneralID", "Page")])

table("OpDataSub", cols("""
    GeneralID int, Page int, DrvTime int, Waiting int, Distance real, AccFlow real,
    IdlingTime int, AccFlowWhileIdle real, PtoIdlTime int, FlowWhileIdlPto real,
    WorkIdlTime int, FlowWhileIdlWork real, Latitude int, Longitude int, Location str20"""),
      index=[("GeneralID", "Page")])

table("CruisingSpeed", [("GeneralID", "int")] + SPEED_BANDS, index=[("GeneralID",)])
table("RevValue", [("GeneralID", "int")] + REV_BANDS, index=[("GeneralID",)])
table("PeakOfRev", [("GeneralID", "int")] + seq("under", REV_STEPS, "int") + [("over2500", "int")],
      index=[("GeneralID",)])
table("GSensorAV", [("GeneralID", "int")]
      + [(a + "_" + g, "int") for a in "xyz" for g in G_NAMES], index=[("GeneralID",)])

table("DriversTime", cols("""
    GeneralID int, DriverID int, StartTime ts, EndTime ts, TotalOpTime int, WorkTime int,
    DriveTime int, OperateTime int, WaitingTime int, FerryTime int, RecessTime int,
    OthersTime int, MaintTime int, MidNightTime int, Date ts""") + STAMPS,
      index=[("GeneralID",), ("DriverID", "Date")])

# Roll calls.
table("TenkoMst", cols("TenkoID int, SeqNo int, Dispdata str200, CheckAlc int?") + STAMPS,
      index=[("TenkoID", "SeqNo")])
table("TenkoLog", [("TenkoLogID", "ident")] + cols("""
    GeneralID int, RCDate ts, TruckID int, DriverID int, EventSeqNo int, ReverseFlg int,
    TenkoID int, AlclAns int, Latitude int, Longitude int""") + STAMPS,
      pk=["TenkoLogID"], index=[("GeneralID",)])
table("TenkoAns", cols("TenkoLogID int, TenkoID int, SeqNo int, Ans int"),
      index=[("TenkoLogID", "SeqNo")])

# Collection and disposal results of the card.
table("NP_Zisseki", cols("""
    VID int, Date ts, SeqNo int, GeneralID int, PlaceID int, SID int, HinmokuID int,
    Value real, VFlg int, MFlg int, StTime ts, EdTime ts""") + STAMPS + [("REC_ViewNo", "int")],
      index=[("GeneralID",)])
table("NP_ZissekiShobun", cols("""
    VID int, Date ts, SeqNo int, GeneralID int, Latitude int, Longitude int, Houkou int,
    Value real, StTime ts, EdTime ts""") + STAMPS,
      index=[("GeneralID",)])

# Data-check warnings: tied to the trip by vehicle and times, not by GeneralID.
table("AlldataWarn", cols("""
    TruckID int, StartTime ts, EndTime ts, Warning int, Sensor int, OcDate ts,
    RegNumber str50, DriverID int, DrName str50, Latitude str32, Longitude str32,
    Place str255, WarnValue real, flgOrvane int""") + STAMPS,
      index=[("TruckID", "StartTime", "EndTime")])

# ---------------------------------------------------------------- criteria and ranking

CRITERIA = (cols("Mil0 real, Mil100 real, Revex0 real, Revex100 real, AveMileage real")
            + cols("""Wave20Value0 real, Wave20Value100 real, Wave40Value0 real,
                      Wave40Value100 real, Wave60Value0 real, Wave60Value100 real,
                      Wave80Value0 real, Wave80Value100 real, WaveValue0 real, WaveValue100 real,
                      AcDeValue0 real, AcDeValue100 real, AcDeDistValue0 real,
                      AcDeDistValue100 real, IdlValue0 real, IdlValue100 real, IdlCut int""")
            + seq("SpdLo", range(0, 110, 10), "real") + seq("SpdHi", range(0, 150, 10), "real")
            + seq("RevLo", [0] + REV_STEPS, "real") + seq("RevHi", [0] + REV_STEPS, "real")
            + seq("RevPk", [0] + REV_STEPS, "real"))
G_CRITERIA = [(a + "_" + g, "real") for a in "xy" for g in G_NAMES]

# 88 columns in this physical order: a positional insert relies on it.
table("Criterion", [("CriterionID", "str32")] + CRITERIA
      + cols("REC_NewDate ts, REC_Update ts, REC_DelFlag int"),
      index=[("CriterionID",)])
table("CriterionG", [("CriterionID", "str32")] + G_CRITERIA, index=[("CriterionID",)])
# The template as it stood at import: "yymmdd_" and the template's name. One row per trip.
table("CriterionHistory", cols("GeneralID int, CriterionID str48") + CRITERIA + G_CRITERIA,
      unique=[("GeneralID",)])

RANK_ITEMS = ["Wave20", "Wave40", "Wave60", "Wave80", "Wave", "AcDe", "SpdLo", "Idl", "Total", "RevPk"]
table("Rank", [("ID", "int")]
      + [(item + grade + "Point", "real") for item in RANK_ITEMS for grade in ("Ex", "A", "B", "C")]
      + cols("DefaultCriterionID str32, REC_NewDate ts, REC_Update ts, REC_DelFlag int"),
      pk=["ID"])

# ---------------------------------------------------------------- masters

# Only Trucks may have a column named Type: queries joining it to trips name Type unqualified.
table("Trucks", cols("""
    ID int, TruckNo int, RegNumber str50, ClassID int, BelongID int, DriverID int,
    H_RES_01 str32, DepreciationRate float, Type int, Model str50, Vendor str50, H_TON int,
    TemplatePath str255, DisusedDate ts""") + STAMPS,
      pk=["ID"], index=[("TruckNo",), ("DriverID",)])
# The QUIVe columns are used on the administrator row (ID -1) only.
table("Drivers", cols("""ID int, Name str50, BelongID int, QUIVeID str50, QUIVePW str50,
    QUIVeClass int""") + STAMPS, pk=["ID"], index=[("BelongID",)])
table("Belongs", cols("ID int, Name str50, EID int, BID int, SID int") + STAMPS, pk=["ID"])
table("Class", cols("ID int, Name str50") + STAMPS, pk=["ID"])
# H_USR_01 stays NULL for a place without temporary-stop groups: the stop-place list tests
# IS NULL. The further H_ columns are free texts (the point-file import writes '' into them).
table("Places", cols("""
    DID int, CID int, EID int, ID int, Name str50, Kana str50, RegName str50, Latitude str32,
    Longitude str32, H_ADDR str90, BelongID str16, H_Toku str50, T_Toku str50, H_PST_COD str16,
    H_TEL_NO str32, H_FAX_NO str32, H_RES_02 str50, H_STM_DOK str16, H_ETM_DOK str16,
    H_TM_DNG_MO str16, H_STM_DNG_1 str16, H_ETM_DNG_1 str16, H_TON str16, H_TON_MOD str16,
    H_CTP_ID_1 str16, H_USR_01 str64?, H_USR_02 str64, H_WTIME_A str16, H_WTIME_B str16,
    H_RES_11 str50, H_RES_12 str50, H_CEN_MODE str16, H_CEN_WTIME str16, REC_ViewNo str16""")
      + STAMPS, pk=["ID"])
table("OptionName", cols("""VehicleID int, Opt1Name str50, Opt2Name str50, Opt3Name str50,
    Opt4Name str50, Opt5Name str50, Opt6Name str50"""), index=[("VehicleID",)])
table("JL_Ratio", cols("DriverID int, RatioCode int, Ratio1 int, Ratio2 int, Nittou int") + STAMPS,
      index=[("DriverID",)])

# ---------------------------------------------------------------- one-row settings

# The speed-change limit is "Limit" on SQL Server; PostgreSQL reserves that word.
table("Preference", cols("""DeadZone int, SpeedLimit int, UnitTime int, IdleStart int,
    EcoLimit int, WaveLikeLimitHigh int, WaveLikeLimitLow int"""), ms_name={"SpeedLimit": "Limit"})
table("GpsPreference", cols("""RegFormat str16, OverSpeed int, OverTime int,
    IdlingSpeed int, IdlingTime int, AccSpeed int, AccTime int, DecSpeed int, DecTime int"""))
# Exactly these four columns in this order: the company code is written by a positional insert.
table("Company", cols("ID int, EID int, BID int!, SID int!"))

# ---------------------------------------------------------------- office, cost and calendars

QC30 = []
for n in range(1, 31):
    QC30 += [("Quantity%d" % n, "real"), ("Cost%d" % n, "int")]

table("TruckExpDetails", cols("ID int, Date ts, HighwayCredit int") + STAMPS, index=[("ID",)])
table("TruckCost", cols("""
    VehicleID int, CostBelong int, Date ts, Kubun int, SubKubun int, Quantity real,
    Price float, Kingaku int, Note str255, MakerID int, GeneralID int, DriverID int""") + STAMPS,
      index=[("GeneralID",), ("VehicleID", "Date")])
# One month row per vehicle, one working day per office, driver and date, one calendar row per
# owner and month: two writers at once find the key taken and add to the row that is there.
table("TruckCostJisseki", cols("VehicleID int, VDate ts") + QC30 + STAMPS,
      unique=[("VehicleID", "VDate")])
table("GeneralCost", [("GeneralID", "int")] + QC30 + STAMPS, index=[("GeneralID",)])
table("JL_Payment", cols("""
    GeneralID int, DriverCount int, D1_DriverID int, D1_RatioCode int, D1_Ratio1 int,
    D1_Ratio2 int, D1_Nittou int, D2_DriverID int, D2_RatioCode int, D2_Ratio1 int,
    D2_Ratio2 int, D2_Nittou int""") + STAMPS, index=[("GeneralID",)])
# Times are texts: the import writes '' into them.
table("WorkingMng", cols("""
    BelongID int, WorkDate ts, DriverID int, WorkKind int, StartTime str16, EndTime str16,
    TotalTime str16, OverTime str16""") + STAMPS,
      unique=[("BelongID", "DriverID", "WorkDate")])
CALENDAR = (cols("ID int, Years ts") + seq("D", range(1, 32), "int") + seq("MD", range(1, 32), "int")
            + [("Kadou", "int")] + STAMPS)
table("TruckCalendar", CALENDAR, unique=[("ID", "Years")])
table("DrvCalendar", CALENDAR, unique=[("ID", "Years")])

# ---------------------------------------------------------------- per-trip entry forms

# Each holds at most one row per trip, entered by hand.
table("DeliveryResults", cols("GeneralID int, DeliveryInstNo str20, MeterDep str16, MeterRet str16")
      + STAMPS, index=[("GeneralID",)])
# Texts: the entry form writes what was typed, '' when the box is blank.
table("HighwayDistance", cols("GeneralID int, DistHigh str16") + STAMPS, index=[("GeneralID",)])
table("ConsumpFuel", cols("GeneralID int, AccFlow float, AccFlowIdleHour float, AccFlowWhileIdle float")
      + STAMPS, index=[("GeneralID",)])
table("SupplyFuel", cols("GeneralID int, MeterStart float, MeterEnd float, SupplyFuel float")
      + STAMPS, index=[("GeneralID",)])

# Delivery entries registered ahead of the trip; the import links them by vehicle and dates.
table("EntrysNew", cols("GeneralID int, VehicleID int, OtherTruck int, HatuDate ts, TyakuDate ts")
      + STAMPS, index=[("VehicleID", "GeneralID"), ("GeneralID",)])
# Office acceptance marks: a trip with a mark of 1 may not be deleted.
table("QEVU_GeneralCheck", cols("GeneralID int, Check1 int?, Check2 int?") + STAMPS,
      index=[("GeneralID",)])
table("QEVU_TenkoLog", cols("TenkoLogID int, GeneralID int") + STAMPS, index=[("GeneralID",)])
table("Mi_EventOpt", cols("GeneralID int") + STAMPS, index=[("GeneralID",)])
table("Mi_NinushiMst", cols("ID int, Name str50") + STAMPS)

# ---------------------------------------------------------------- rows the system expects

RANK_ROW = {"ID": 1}
for item in RANK_ITEMS:
    RANK_ROW.update({item + "ExPoint": 0.9, item + "APoint": 0.8, item + "BPoint": 0.7,
                     item + "CPoint": 0.6})
RANK_ROW["DefaultCriterionID"] = "MODEL_GPS"
row("Rank", RANK_ROW)
# The default template: the business-motorcycle template's figures for trucks, idling counted.
MODEL_GPS = {"CriterionID": "MODEL_GPS", "IdlCut": 0}
for band in ("Wave20", "Wave40", "Wave60", "Wave80", "Wave"):
    MODEL_GPS[band + "Value0"] = 25
    MODEL_GPS[band + "Value100"] = 10
MODEL_GPS.update({"AcDeValue0": 10, "AcDeValue100": 1, "AcDeDistValue0": 100,
                  "AcDeDistValue100": 100, "IdlValue0": 40, "IdlValue100": 5,
                  "SpdLo0": 1, "SpdLo10": 1, "SpdLo20": 1, "SpdLo30": 0.1514286,
                  "SpdHi0": 1, "SpdHi10": 1, "SpdHi20": 1})
row("Criterion", MODEL_GPS)
# The maintenance administrator: the row the logon compares against (ID -1, hidden from lists).
row("Drivers", {"ID": -1, "Name": "qelto", "BelongID": 0, "QUIVeID": "qelto", "QUIVePW": "qelto",
                "QUIVeClass": 2})
row("Preference", {"DeadZone": 15, "SpeedLimit": 20, "UnitTime": 2, "IdleStart": 5,
                   "EcoLimit": 15, "WaveLikeLimitHigh": 1, "WaveLikeLimitLow": 0})
row("GpsPreference", {"RegFormat": "6103F", "OverSpeed": 100, "OverTime": 1,
                      "IdlingSpeed": 3, "IdlingTime": 300, "AccSpeed": 20, "AccTime": 2,
                      "DecSpeed": 20, "DecTime": 2})
row("Company", {"ID": 0, "EID": 0, "BID": 0, "SID": 0})


# ---------------------------------------------------------------- writers

def pg_type(kind):
    kind = kind.rstrip("?!")
    m = re.fullmatch(r"str(\d+)", kind)
    if m:
        return "varchar(%s)" % m.group(1)
    return {"int": "integer", "bigint": "bigint", "real": "real", "float": "double precision",
            "text": "text", "dur": "varchar(16)", "ts": "timestamp", "bin": "bytea"}[kind]


def ms_type(kind):
    kind = kind.rstrip("?!")
    m = re.fullmatch(r"str(\d+)", kind)
    if m:
        return "nvarchar(%s)" % m.group(1)
    return {"int": "int", "bigint": "bigint", "real": "real", "float": "float",
            "text": "nvarchar(max)", "dur": "nvarchar(16)", "ts": "datetime",
            "bin": "varbinary(max)"}[kind]


def default(name, kind, now):
    if kind.endswith("?"):
        return ""
    if kind.endswith("!"):
        return default(name, kind[:-1], now) + " NOT NULL"
    if name.upper() in ("REC_NEWDATE", "REC_UPDATE"):
        return " DEFAULT " + now
    kind = kind.rstrip("?!")
    if kind in ("int", "bigint", "real", "float"):
        return " DEFAULT 0"
    if kind == "dur":
        return " DEFAULT '00:00:00'"
    if kind == "text" or kind.startswith("str"):
        return " DEFAULT ''"
    return ""


def check(tables):
    for name, columns, opts in tables:
        seen = set()
        for c, k in columns:
            assert c.lower() not in seen, (name, c)
            seen.add(c.lower())
    # Tables written by positional inserts keep their exact width.
    width = {t[0]: len(t[1]) for t in tables}
    assert width["Criterion"] == 88, width["Criterion"]
    assert width["Company"] == 4, width["Company"]


def literal(v):
    if isinstance(v, str):
        return "'" + v.replace("'", "''") + "'"
    return repr(v)


def write_pg(path):
    out = ["-- Database of the analysis program and the import server (PostgreSQL).",
           "-- Generated by db/gen_schema.py; edit that file and run it again.",
           "-- Identifiers are unquoted: PostgreSQL keeps them in lower case.",
           "SET client_min_messages = warning;", "BEGIN;", ""]
    for name, columns, opts in TABLES:
        lines = []
        seq_name = opts.get("ident_seq")
        for c, k in columns:
            cname = opts.get("pg_name", {}).get(c, c)
            if k == "ident":
                if seq_name:
                    typ = "integer GENERATED BY DEFAULT AS IDENTITY (SEQUENCE NAME %s)" % seq_name
                else:
                    typ = "integer GENERATED BY DEFAULT AS IDENTITY"
                lines.append("  %s %s" % (cname, typ))
            else:
                dflt = "" if c in opts.get("pk", []) else default(c, k, "CURRENT_TIMESTAMP")
                lines.append("  %s %s%s" % (cname, pg_type(k), dflt))
        if opts.get("pk"):
            lines.append("  PRIMARY KEY (%s)" % ", ".join(opts["pk"]))
        out.append("CREATE TABLE %s (\n%s\n);" % (name, ",\n".join(lines)))
        for ix in opts.get("index", []):
            out.append("CREATE INDEX ix_%s_%s ON %s (%s);"
                       % (name.lower(), "_".join(c.lower() for c in ix), name, ", ".join(ix)))
        for ix in opts.get("unique", []):
            out.append("CREATE UNIQUE INDEX ux_%s_%s ON %s (%s);"
                       % (name.lower(), "_".join(c.lower() for c in ix), name, ", ".join(ix)))
        out.append("")
    out.append("-- Rows the programs expect to find.")
    for name, values in ROWS:
        out.append("INSERT INTO %s (%s) VALUES (%s);"
                   % (name, ", ".join(values.keys()), ", ".join(literal(v) for v in values.values())))
    out += ["", "COMMIT;", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_ms(path):
    out = ["-- Database of the analysis program and the import server (SQL Server).",
           "-- Generated by db/gen_schema.py; edit that file and run it again.",
           "SET NOCOUNT ON;", "GO", ""]
    for name, columns, opts in TABLES:
        lines = []
        for c, k in columns:
            cname = opts.get("ms_name", {}).get(c, c)
            if k == "ident":
                lines.append("  [%s] int IDENTITY(1,1) NOT NULL" % cname)
            else:
                dflt = "" if c in opts.get("pk", []) else default(c, k, "GETDATE()")
                lines.append("  [%s] %s%s" % (cname, ms_type(k), dflt))
        if opts.get("pk"):
            pk_cols = ", ".join("[%s]" % c for c in opts["pk"])
            # Key columns must be NOT NULL on SQL Server.
            lines = [l + " NOT NULL" if any(l.startswith("  [%s] " % c) for c in opts["pk"])
                     and "NOT NULL" not in l else l for l in lines]
            lines.append("  CONSTRAINT [PK_%s] PRIMARY KEY (%s)" % (name, pk_cols))
        out.append("CREATE TABLE [dbo].[%s] (\n%s\n);" % (name, ",\n".join(lines)))
        for ix in opts.get("index", []):
            out.append("CREATE INDEX [IX_%s_%s] ON [dbo].[%s] (%s);"
                       % (name, "_".join(ix), name, ", ".join("[%s]" % c for c in ix)))
        for ix in opts.get("unique", []):
            out.append("CREATE UNIQUE INDEX [UX_%s_%s] ON [dbo].[%s] (%s);"
                       % (name, "_".join(ix), name, ", ".join("[%s]" % c for c in ix)))
        out += ["GO", ""]
    out.append("-- Rows the programs expect to find.")
    for name, values in ROWS:
        opts = [t[2] for t in TABLES if t[0] == name][0]
        names = [opts.get("ms_name", {}).get(c, c) for c in values.keys()]
        vals = [("N" + literal(v)) if isinstance(v, str) else literal(v) for v in values.values()]
        out.append("INSERT INTO [dbo].[%s] (%s) VALUES (%s);"
                   % (name, ", ".join("[%s]" % c for c in names), ", ".join(vals)))
    out += ["GO", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    check(TABLES)
    write_pg(os.path.join(HERE, "postgres", "schema.sql"))
    write_ms(os.path.join(HERE, "sqlserver", "schema.sql"))
    print("%d tables" % len(TABLES))
