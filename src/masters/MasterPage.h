#pragma once
// What the master maintenance page offers to the operations bound to its buttons (save,
// delete, CSV export and import, the approach details): its master, its boxes, the list
// and a few commands. FrmMaster implements it; the operations take it, so they can be
// tested without the window.
#include "masters/MasterLayout.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// One row of the list: the cells of the layout's columns (MasterLayout::Columns), as shown.
struct MasterGridRow {
    QStringList Cells;
    int RowData = 0;      // 0 read from the database, 1 read from a CSV file
    bool Hidden = false;  // a vehicle that does not fit BBMode (still counted)
};

class MasterPage {
public:
    virtual ~MasterPage() = default;

    virtual int ConfigType() const = 0;
    virtual const MasterLayout& Layout() const = 0;
    QString TableName() const { return Layout().TableName; }

    // Box 0..11 as shown (reference boxes "ID:name"), and the ID a look-up or picker put
    // into it (0 when none).
    virtual QString BoxText(int index) const = 0;
    virtual qint32 StoredId(int index) const = 0;
    // Writes a box as the page itself does (the stored ID is kept, no check runs).
    virtual void SetBox(int index, const QString& text, qint32 storedId = 0) = 0;
    // True while no stored row is loaded (new entry).
    virtual bool IdBoxEnabled() const = 0;
    // "ビジネスバイクで使用" (vehicles).
    virtual bool BBChecked() const = 0;
    // Puts the focus into box `index` (light yellow, text selected).
    virtual void FocusBox(int index) = 0;

    virtual QString SearchKeyword() const = 0;
    virtual bool HighwayDistanceMode() const = 0;

    // Rows read from a CSV file waiting for "更新".
    virtual bool CsvPending() const = 0;
    virtual void SetCsvPending(bool on) = 0;
    // The list's rows, and replacing them (the CSV import shows its rows this way; the
    // count in "stbDataCount" follows).
    virtual const std::vector<MasterGridRow>& GridRows() const = 0;
    virtual void ShowGridRows(std::vector<MasterGridRow> rows) = 0;
    // The caption above the list (lblTable): its text, colour and tag.
    virtual void SetListCaption(const QString& text, const QColor& color, const QString& tag) = 0;
    virtual QString ListCaptionTag() const = 0;
    // The status panel "stbInfo".
    virtual void SetStatusInfo(const QString& text) = 0;

    // Empties the boxes, refills the list in the normal view (keyword kept), focus to box 0.
    virtual void RefreshMasterList() = 0;
    // The window, as owner of dialogs.
    virtual QWidget* Window() = 0;
};
