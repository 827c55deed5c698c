#pragma once
// The settings page "テンプレート車両割当": gives one evaluation template to any number of
// vehicles in one step (Trucks.H_RES_01). A child page of the settings window.
#include <QWidget>
#include <memory>

class DbConnection;
class QTreeWidgetItem;

namespace Ui {
class FrmSaveTemplateTrucks;
}

class FrmSaveTemplateTrucks : public QWidget {
    Q_OBJECT
public:
    explicit FrmSaveTemplateTrucks(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmSaveTemplateTrucks() override;

    // "検 索": refills the list with the search box's text as filter.
    void Seek();
    // "適用".
    void ApplyTemplate();

private:
    void FillTemplateCombo();
    void FillTruckList(const QString& filter);
    // Checks every row (all) or only those without a template.
    void CheckRows(bool onlyUnassigned);
    void UncheckRows();
    void SetListButtons(bool enabled);
    bool eventFilter(QObject* watched, QEvent* event) override;
    DbConnection& db();

    std::unique_ptr<Ui::FrmSaveTemplateTrucks> ui;
    DbConnection* db_;
    bool loaded_ = false;   // the Tag: the list may take the focus after a refill
};
