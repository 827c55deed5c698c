#pragma once
// The parts of the master page that live beside it: saving and deleting, the CSV files, and
// the intersection frame of places. The page reaches them only through these calls.
#include <QString>

class FrmMaster;
class QLineEdit;
class QWidget;

// "更新", "削除", "出力", "取込".
void MasterSaveCommand(FrmMaster& page);
void MasterDeleteCommand(FrmMaster& page);
void MasterExportCommand(FrmMaster& page);
void MasterImportCommand(FrmMaster& page);

// The intersection frame ("交差点情報") of places; nullptr when it is not available.
QWidget* CreateIntersectionFrame(QWidget* parent);
void LoadIntersectionFrame(QWidget* frame, const QString& intersectionInfo);
void ClearIntersectionFrame(QWidget* frame);
QString IntersectionFrameText(const QWidget* frame);
QLineEdit* IntersectionDirectionBox(const QWidget* frame, int index);   // 8..11
void SetIntersectionDirection(QWidget* frame, int index, int bearing);
// The 9-character detail of direction box `index` (8..11).
QString IntersectionDetail(const QWidget* frame, int index);
