#pragma once
// The settings window's page for the evaluation templates: pick a template by name or through a
// vehicle, edit its thresholds, its two speed-distribution curves and (with temporary-stop
// checking) its stop criteria, and save, delete or make another template the default.
#include "masters/TemplateStore.h"
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmTemplate;
}
class CurveCanvas;
class QLineEdit;

class FrmTemplate : public SettingsPage {
    Q_OBJECT
public:
    static constexpr int kValueBoxes = 44;   // txtValue(0) .. txtValue(43)

    explicit FrmTemplate(QWidget* parent = nullptr);
    ~FrmTemplate() override;

    Ui::FrmTemplate* form() const { return ui.get(); }
    QLineEdit* valueBox(int index) const;
    CurveCanvas* canvas(int index) const;
    // The template as the page holds it.
    const CriterionTemplate& currentTemplate() const { return t_; }

    // "更新", "削除" and "変更".
    void SaveTemplate();
    void DeleteTemplate();
    void ChangeDefaultTemplate();

protected:
    bool StoreValues(QString&) override { return true; }
    void OnOk() override { SaveTemplate(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillTemplateList(const QString& select);
    void FillVehicleList();
    void LoadSelected();
    void ShowTemplate();
    bool ValidateTemplate();
    // Checks a value box on leaving it; false when the focus must stay in the box.
    bool ValidateValue(int index);
    void RelabelBands();
    QString WavePairLabel(int pair) const;
    bool byName() const;

    std::unique_ptr<Ui::FrmTemplate> ui;
    QList<QLineEdit*> boxes_;
    CriterionTemplate t_;
    bool useStop_ = false;
    bool closing_ = false;
    bool clickRefused_ = false;   // a refused box took back the focus from a button
};
