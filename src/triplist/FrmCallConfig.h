#pragma once
// The settings page "点呼": the roll-call photo folder settings, the question rows of the
// current question set registered as a new version, and the question that serves as the
// alcohol tester's visual check item.
#include "triplist/TenkoMaster.h"

#include <QWidget>
#include <memory>

class DbConnection;

namespace Ui {
class FrmCallConfig;
}

class FrmCallConfig : public QWidget {
    Q_OBJECT
public:
    explicit FrmCallConfig(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmCallConfig() override;

    void LoadQuestionGrid();
    void EditQuestionRow(int target, bool replace);
    void ToggleQuestionCancel();
    bool RegisterQuestionSet();
    void SetAlcoholCheckItem();
    void SaveImageSettings();
    const QuestionList& Questions() const { return list_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRows(int current);
    int CurrentRow() const;
    DbConnection& Db() const;

    std::unique_ptr<Ui::FrmCallConfig> ui;
    DbConnection* db_ = nullptr;
    QuestionList list_;
    QString folderValid_;
    QString rowValid_;
};
