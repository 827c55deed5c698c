/*
 * Connects the master page's buttons with the code that saves, deletes, exports and imports, and
 * reloads the list after a successful save or delete. It also gives access to the approach
 * direction frame through plain QWidget pointers, so that callers need not know its class. Nothing
 * is stored here: input is read from the page at the moment of the command.
 */
#include "masters/MasterOperations.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "masters/FrmMaster.h"
#include "masters/MasterLayout.h"

#include <QLineEdit>

#include "masters/ApproachDirectionFrame.h"
#include "masters/MasterCsvCommands.h"
#include "masters/MasterSave.h"

namespace {
MasterEditInput EditInput(FrmMaster& page)
{
    MasterEditInput in;
    in.ConfigType = page.ConfigType();
    // Boxes 0 to 6 only; the direction boxes 8 to 11 arrive as one text from the frame, and just
    // for places.
    for (int i = 0; i < 7; ++i) {
        in.BoxText[i] = page.BoxText(i);
        in.BoxId[i] = page.StoredId(i);
    }
    in.BusinessBike = page.BBChecked();
    if (page.ConfigType() == kMasterPlaces)
        in.IntersectionInfo = IntersectionFrameText(page.intersectionFrame());
    return in;
}
}   // namespace

void MasterSaveCommand(FrmMaster& page)
{
    // While CSV rows are pending the button means replacing the master, so the single-row save
    // must not run as well.
    if (page.CsvPending()) {
        SaveMasterCsvReplacement(page);
        return;
    }
    const MasterSaveResult r = SaveMaster(page.db(), EditInput(page), TheConfig().FeatureFlags.HasHighwayDistance);
    if (r.Outcome == MasterSaveOutcome::Saved) {
        page.RefreshMasterList();
    } else if (r.Outcome == MasterSaveOutcome::CheckFailed && r.FocusBox >= 0) {
        // Focus moves only to a box that exists and can take it; a hidden or disabled one is
        // passed over.
        QLineEdit* box = page.txtEdit(r.FocusBox);
        if (box && box->isEnabled() && box->isVisible())
            page.FocusBox(r.FocusBox);
    }
}

void MasterDeleteCommand(FrmMaster& page)
{
    if (DeleteMasterRow(page.db(), page.ConfigType(), page.IdBoxEnabled(), page.BoxText(0)))
        page.RefreshMasterList();
}

void MasterExportCommand(FrmMaster& page)
{
    ExportMasterCsv(page);
}

void MasterImportCommand(FrmMaster& page)
{
    ImportMasterCsv(page);
}

namespace {
// Gives null for a null pointer or a widget of another class, and the functions below then do
// nothing or return an empty result.
ApproachDirectionFrame* Frame(const QWidget* w) { return qobject_cast<ApproachDirectionFrame*>(const_cast<QWidget*>(w)); }
}
QWidget* CreateIntersectionFrame(QWidget* parent) { return new ApproachDirectionFrame(parent); }
void LoadIntersectionFrame(QWidget* frame, const QString& info)
{
    if (auto* f = Frame(frame))
        f->loadIntersectionInfo(info);
}
void ClearIntersectionFrame(QWidget* frame)
{
    if (auto* f = Frame(frame))
        f->clearDirections();
}
QString IntersectionFrameText(const QWidget* frame)
{
    auto* f = Frame(frame);
    return f ? f->intersectionInfo() : QString();
}
QLineEdit* IntersectionDirectionBox(const QWidget* frame, int index)
{
    auto* f = Frame(frame);
    return f ? f->directionBox(index) : nullptr;
}
void SetIntersectionDirection(QWidget* frame, int index, int bearing)
{
    if (auto* f = Frame(frame))
        f->setDirection(index, bearing);
}
QString IntersectionDetail(const QWidget* frame, int index)
{
    auto* f = Frame(frame);
    if (!f || index < 8 || index > 11)
        return QString();
    // Box indexes 8 to 11 map to entries 0 to 3; the range test above keeps the subtraction from
    // going negative.
    return f->approachDetails()[size_t(index - 8)];
}
