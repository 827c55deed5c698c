#pragma once
// "一時停止検索": the trip's temporary stops judged OK (event 107), NG (108) or both, in the
// order of the trip's events.
#include "chartwindows/SearchDialogFrame.h"

namespace Ui {
class DialogTeisi;
}

class DialogTeisi : public SearchDialogFrame {
    Q_OBJECT
public:
    explicit DialogTeisi(QWidget* parent = nullptr);
    ~DialogTeisi() override;

protected:
    void LoadCriteria() override;
    bool RunSearch(EventDataArray& hits) override;
    void ShowResult(const EventData& hit) override;
    void ClearPanel() override;

private:
    std::unique_ptr<Ui::DialogTeisi> ui;
};
