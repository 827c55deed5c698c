#pragma once
// What the companion windows and the libraries below the windows call of the main window,
// without including it: the cursor, the time scale and the day page of the chart, the address
// look-ups, the appliers that settings pages call after saving, and the few commands other
// windows start. The main window sets TheMainScreen() while it is loaded.
#include <QDateTime>
#include <QString>

class QWidget;

class MainScreenInterface {
public:
    virtual ~MainScreenInterface() = default;

    virtual QWidget* Window() = 0;

    // Set by the route map window while it asks the main window to open a trip.
    virtual bool LoadFromMapFlg() const = 0;
    virtual void SetLoadFromMapFlg(bool on) = 0;

    // Check mark of the spectrum entry, kept by the spectrum window.
    virtual void ViewFftWindow(bool on) = 0;
    // Time scale 0 (24 hours) .. 9 (1 minute), keeping the cursor on its second.
    virtual void SetTimeScale(int index) = 0;
    // The chart to the day page of `when` and the cursor to its time; nothing outside the trip.
    virtual void SetCursol(const QDateTime& when) = 0;
    // 0 the previous day page, 1 the next.
    virtual void PageMove(int index) = 0;
    // Check mark on the address mode 0 or 1 of the map menu; other values do nothing.
    virtual void SelectTraceWindow(int mode) = 0;
    // "yyyy/mm/dd hh:mm:ss" of the cursor; empty without a trip or on an error.
    virtual QString CursolTime() = 0;
    virtual void NonSelectTraceWindow() = 0;
    // Toggles the compact view.
    virtual void ChengeViewMode() = 0;
    // Place name of a position (1/1000 minute of arc); the text is always set.
    virtual bool GetAddress(qint32 latitude, qint32 longitude, QString& address) = 0;
    // Position texts of an address; both empty whenever it answers false.
    virtual bool GetLocation(const QString& address, QString& latitude, QString& longitude) = 0;
    virtual void Redraw() = 0;
    // Empties the loaded trip and the trip view.
    virtual void Clear() = 0;
    // Empties them when the database no longer holds the loaded trip: a window that deletes
    // trips calls it as soon as its deletion has ended, whether it ended well or not.
    virtual void ClearTripIfGone() = 0;

    // Appliers, called after a settings page or the colour dialog saved.
    virtual void ApplyBaseConfig() = 0;
    virtual void ApplyColorConfig() = 0;
    virtual void ApplyPreference() = 0;
    virtual void ApplyGavrel() = 0;
    // Closes the main window, which ends the program.
    virtual void Quit() = 0;

    virtual void OpenMenue_Click() = 0;
    virtual void MultiVisible_Change(int index) = 0;
    virtual void ExecPlayer(const QString& when) = 0;
    virtual void menGPS_Click(int mode) = 0;
    virtual void cmdExec_Click(int index) = 0;
};

// The loaded main window, or nullptr.
MainScreenInterface* TheMainScreen();
void SetTheMainScreen(MainScreenInterface* screen);
