#pragma once
// The master maintenance page of the settings window: one of six masters (ConfigType 84 to
// 89) with its edit boxes, search, list, deleted-data view and the commands bound to its
// buttons. What it reads and checks lives in MasterQueries and MasterChecks; saving,
// deleting, the CSV files and the approach directions are reached through MasterOperations.
#include "masters/MasterGridModel.h"
#include "masters/MasterLayout.h"
#include "masters/MasterPage.h"

#include <QPalette>
#include <QWidget>
#include <array>
#include <memory>

class DbConnection;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Ui {
class FrmMaster;
}

class FrmMaster : public QWidget, public MasterPage {
    Q_OBJECT
    Q_PROPERTY(int ConfigType READ ConfigType WRITE setConfigType)
public:
    // db: the connection to use (the program's one when null).
    explicit FrmMaster(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmMaster() override;

    // Set before FormLoad; the settings window sets it on a new instance.
    void setConfigType(int configType) { configType_ = configType; }
    // Lays the page out for its master, prepares the grid and lists the normal view.
    void FormLoad();
    bool isLoaded() const { return loaded_; }

    // MasterPage
    int ConfigType() const override { return configType_; }
    const MasterLayout& Layout() const override { return layout_; }
    QString BoxText(int index) const override;
    qint32 StoredId(int index) const override;
    void SetBox(int index, const QString& text, qint32 storedId = 0) override;
    bool IdBoxEnabled() const override;
    bool BBChecked() const override;
    void FocusBox(int index) override;
    QString SearchKeyword() const override { return searchKeyword_; }
    bool HighwayDistanceMode() const override { return highway_; }
    bool CsvPending() const override { return csvPending_; }
    // On: the CSV replacement mode locks the editing (boxes, new/delete/export/import, the
    // search and the deleted-data view) until the rows are saved or 最新 loads the list again.
    void SetCsvPending(bool on) override;
    const std::vector<MasterGridRow>& GridRows() const override { return model_.rows(); }
    void ShowGridRows(std::vector<MasterGridRow> rows) override;
    void SetListCaption(const QString& text, const QColor& color, const QString& tag) override;
    QString ListCaptionTag() const override { return listTag_; }
    void SetStatusInfo(const QString& text) override;
    void RefreshMasterList() override;
    QWidget* Window() override { return this; }

    DbConnection& db() const { return *db_; }

    // The page's parts, as the operations, tests and the screenshot program reach them.
    QLineEdit* txtEdit(int index) const;
    QLabel* lblTitle(int index) const;
    QPushButton* cmdExec(int index) const;
    QCheckBox* chkBB() const;
    QTableView* flxMaster() const;
    QLabel* lblTable() const;
    QLabel* statusPanel(const QString& name) const;   // "stbInfo", "stbTDataCount", "stbDataCount"
    QWidget* intersectionFrame() const { return intersection_; }
    bool deletedView() const { return deletedView_; }

    // The operations of the page.
    void ClearMasterInput();
    void FillMasterGrid(bool deleted);
    void ShowGridRow(int row);          // 0-based data row
    void LoadMasterById(qint32 id);
    void cmdExec_Click(int index);
    // The right click on "削除" with the keys held (Ctrl+Alt opens the deleted-data view).
    void cmdDelete_RightClick(Qt::KeyboardModifiers modifiers);
    void flxMaster_DblClick(int row);   // 0-based data row
    // Leaving box `index`: the field check; false when the box was refused (and emptied).
    bool txtEdit_Validate(int index);
    void ShowMasterPicker(int index, int kind);
    void ShowPlacePicker(int index);

signals:
    void unloaded();

private slots:
    // The intersection frame asks for the map picker of a direction box.
    void ShowPlacePickerSlot(int index) { ShowPlacePicker(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int boxIndexOf(const QObject* object) const;
    bool filterKey(int index, QLineEdit* box, class QKeyEvent* key);
    void enterBox(QLineEdit* box);
    void leaveBox(QLineEdit* box);
    void lockIdBox();
    void lockEditing(bool locked);
    void applyBoxValues(const struct MasterBoxValues& values, bool includeId);
    void setDataCount();
    // The shown columns' widths: the stated ones, widened to their texts where the grid allows.
    void fitColumns();
    void placeBelow(QWidget* popup, QLineEdit* box) const;

    std::unique_ptr<Ui::FrmMaster> ui;
    DbConnection* db_;
    int configType_ = 0;
    bool loaded_ = false;
    MasterLayout layout_;
    MasterGridModel model_;
    bool highway_ = false;
    int bbMode_ = 0;
    std::array<QLineEdit*, kMasterBoxCount> boxes_{};
    std::array<QLabel*, kMasterBoxCount> titles_{};
    std::array<qint32, kMasterBoxCount> storedId_{};
    std::array<QPalette, kMasterBoxCount> palettes_{};
    QWidget* intersection_ = nullptr;
    QString searchKeyword_;
    QString listTag_;
    bool editBusy_ = false;
    bool pickerOpen_ = false;
    bool csvPending_ = false;
    bool deletedView_ = false;
    QLabel* stbInfo_ = nullptr;
    QLabel* stbTDataCount_ = nullptr;
    QLabel* stbDataCount_ = nullptr;
};
