/*
 * Stands in for the main window while a test runs, so that a companion window's calls land
 * somewhere and can be checked afterwards. Cursor moves and FFT view switches are kept in call
 * order, colour applications are counted, and the other calls do nothing or give an empty answer.
 * Declare it before the action under test, because calls made earlier are not recorded.
 */
#pragma once
// A main window that records what the companion windows ask of it, installed for one scope.
#include "core/MainScreenInterface.h"

#include <QDateTime>
#include <QList>

class RecordingMainScreen : public MainScreenInterface {
public:
    RecordingMainScreen() { SetTheMainScreen(this); }
    // Leaves no main screen installed rather than restoring an earlier one, so two of these must
    // not overlap.
    ~RecordingMainScreen() override { SetTheMainScreen(nullptr); }

    QList<QDateTime> cursorMoves;
    QList<bool> fftTicks;
    int colorApplied = 0;

    QWidget* Window() override { return nullptr; }
    bool LoadFromMapFlg() const override { return false; }
    void SetLoadFromMapFlg(bool) override {}
    void ViewFftWindow(bool on) override { fftTicks.append(on); }
    void SetTimeScale(int) override {}
    void SetCursol(const QDateTime& when) override { cursorMoves.append(when); }
    void PageMove(int) override {}
    void SelectTraceWindow(int) override {}
    QString CursolTime() override { return QString(); }
    void NonSelectTraceWindow() override {}
    void ChengeViewMode() override {}
    bool GetAddress(qint32, qint32, QString& address) override
    {
        // The output is emptied as well as refused, so a caller cannot go on showing an old
        // address.
        address.clear();
        return false;
    }
    bool GetLocation(const QString&, QString& latitude, QString& longitude) override
    {
        latitude.clear();
        longitude.clear();
        return false;
    }
    void Redraw() override {}
    void Clear() override {}
    void ClearTripIfGone() override {}
    void ApplyBaseConfig() override {}
    void ApplyColorConfig() override { ++colorApplied; }
    void ApplyPreference() override {}
    void ApplyGavrel() override {}
    void Quit() override {}
    void OpenMenue_Click() override {}
    void MultiVisible_Change(int) override {}
    void ExecPlayer(const QString&) override {}
    void menGPS_Click(int) override {}
    void cmdExec_Click(int) override {}
};
