#pragma once
// "理想速度と走行速度の乖離検索": the seconds at which the speed departs from the trip's ideal
// speed by at least the chosen width, at speeds from the chosen threshold. While it is open the
// route map, when loaded, shows the ideal-speed curve and marks the deviating stretches of the
// last criteria searched; both go back as they were when the dialog closes.
#include "chartwindows/SearchDialogFrame.h"

namespace Ui {
class DialogKairi;
}

class DialogKairi : public SearchDialogFrame {
    Q_OBJECT
public:
    explicit DialogKairi(QWidget* parent = nullptr);
    ~DialogKairi() override;

protected:
    void LoadCriteria() override;
    bool RunSearch(EventDataArray& hits) override;
    void AfterSearch(bool found) override;
    void ShowResult(const EventData& hit) override;
    void ClearPanel() override;
    void Unloading() override;

private:
    std::unique_ptr<Ui::DialogKairi> ui;
    // The map strip's ideal-speed item as it was when the dialog opened.
    bool idealMenuState_ = false;
};
