#pragma once
// "急加速・急減速を検索": the places where the speed rose or fell by at least the chosen change
// within the chosen seconds, at speeds from the chosen threshold, with the speeds second by
// second. The hits come from the trip model's acceleration search in its list-only mode.
#include "chartwindows/SearchDialogFrame.h"

namespace Ui {
class DialogFind;
}

class DialogFind : public SearchDialogFrame {
    Q_OBJECT
public:
    explicit DialogFind(QWidget* parent = nullptr);
    ~DialogFind() override;

    // The start of the shown hit, "yyyy/MM/dd HH:mm:ss", handed to the player.
    QString PlayerTime() const override { return playerTime_; }

protected:
    void LoadCriteria() override;
    bool RunSearch(EventDataArray& hits) override;
    void ShowResult(const EventData& hit) override;
    void ClearPanel() override;

private:
    std::unique_ptr<Ui::DialogFind> ui;
    QString playerTime_;
    // The interval the shown hits were searched with: the grid's times follow it, not the box.
    int searchedInterval_ = 0;
};
