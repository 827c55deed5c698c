#pragma once
// What the compact view's windows share: a frameless-looking tool window that belongs to the
// main window (its owner), registered under its form name while loaded, and, for the readout
// and section windows, snapping beside the owner whenever it becomes active.
#include <QPointer>
#include <QWidget>

class QLabel;

class CompactSatellite : public QWidget {
    Q_OBJECT
public:
    // owner: the main window (TheMainScreen()'s window when null).
    CompactSatellite(const QString& formName, QWidget* owner, Qt::WindowFlags flags);
    ~CompactSatellite() override;

    const QString& FormName() const { return formName_; }
    QWidget* Owner() const;
    // True while the window is the registered one of its name (the view switch and the
    // program's shutdown unregister it before they close it).
    bool Registered() const;
    // Places the window beside its owner; the default does nothing.
    virtual void Snap() {}

    // The owner's label of that name (not one of a satellite's), or nullptr.
    static QLabel* OwnerLabel(QWidget* owner, const QString& name);
    // Text colour and background (-1 leaves that side) from chart colour slots by key name.
    static void Paint(QWidget* w, const char* foreKey, const char* backKey);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString formName_;
    QPointer<QWidget> owner_;
};
