#pragma once
// What the compact view's windows share: a frameless-looking tool window that belongs to the
// main window (its owner), registered under its form name while loaded, and, for the readout
// and section windows, snapping beside the owner whenever it becomes active and captioned by
// a title strip of their own.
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
    // The outer size of the window: a frameless one can report a frame of 1 × 1 for a moment
    // while the desktop maps it, which would put it beside its owner by that size.
    QSize OuterSize() const { return frameGeometry().size().expandedTo(size()); }

    // The owner's label of that name (not one of a satellite's), or nullptr.
    static QLabel* OwnerLabel(QWidget* owner, const QString& name);
    // Text colour and background (-1 leaves that side) from chart colour slots by key name.
    static void Paint(QWidget* w, const char* foreKey, const char* backKey);

protected:
    // Puts the window's title in a strip at the top of its layout, for the readout and section
    // windows, which go without the desktop's frame: they are too narrow for a title between
    // the buttons a window manager puts there (which these windows must not have: they can be
    // neither closed, minimised nor maximised), and the title would be cut to "…". The strip
    // wraps a title too long for the window rather than cut it.
    void AddCaption();

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString formName_;
    QPointer<QWidget> owner_;
};
