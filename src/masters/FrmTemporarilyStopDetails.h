#pragma once
// The approach details dialog ("交差点詳細情報入力"): the stop-check values of each approach
// direction of one place. The caller sets `param` (four 12-character slots, blanks for an empty
// direction box), shows the dialog modally, reads `okFlg` and, only when it is true, `param`.
#include <QDialog>
#include <QLineF>
#include <QString>
#include <array>
#include <memory>

namespace Ui {
class FrmTemporarilyStopDetails;
}
class QLineEdit;
class QPushButton;
struct TemporarilyStopConfig;

class FrmTemporarilyStopDetails : public QDialog {
    Q_OBJECT
public:
    explicit FrmTemporarilyStopDetails(QWidget* parent = nullptr);
    ~FrmTemporarilyStopDetails() override;

    QString param;
    bool okFlg = false;

    // Fills the dialog from `param` and the reference row from `config` (Form_Load). Run by
    // exec(); tests and the screenshot program may call it on a dialog they show themselves.
    void LoadForm(const TemporarilyStopConfig& config);
    int exec() override;

    // The box check run when a box is left: false (after the message, with the last valid
    // value back) when the value is refused.
    bool ValidateBox(int index);
    // The arrow of slot 1..4 as drawn (empty lines when the slot is empty).
    std::array<QLineF, 3> ApproachLines(int slot) const;
    // Esc, "キャンセル" and the close box: nothing is checked, `param` stays as it was.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    QLineEdit* box(int index) const;
    QPushButton* contButton(int index) const;
    void DrawApproachArrow(int slot);

    std::unique_ptr<Ui::FrmTemporarilyStopDetails> ui;
    std::array<QString, 16> lastValid_;
    std::array<bool, 4> arrowShown_{};
    std::array<int, 4> direction_{};
    bool refused_ = false;    // the last box left was refused: "確定" does nothing this once
    bool closing_ = false;
};
