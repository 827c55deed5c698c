#pragma once
// The modal dialog "テンプレートの選択" with which the template editor changes the default
// template (Rank.DefaultCriterionID). The caller presets the current default, shows it and
// reads the chosen name: empty unless the operator confirmed and Rank was updated.
#include <QDialog>
#include <memory>

class DbConnection;

namespace Ui {
class FrmSelectTemplate;
}

class FrmSelectTemplate : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelectTemplate(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmSelectTemplate() override;

    // The name to preselect; set before the dialog is shown.
    void SetDefaultCriterionID(const QString& name);
    // After the dialog closed: the new default, or empty.
    QString GetCriterionID() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillTemplateCombo();
    void ChangeDefault();
    DbConnection& db();

    std::unique_ptr<Ui::FrmSelectTemplate> ui;
    DbConnection* db_;
    QString preset_;
    QString result_;
    bool filled_ = false;
};

// Shows the dialog over `owner` with `currentDefault` preselected and returns the chosen name.
QString ChooseDefaultTemplate(QWidget* owner, const QString& currentDefault);
