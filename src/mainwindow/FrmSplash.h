#pragma once
// The animated banner shown while the main window loads, a trip opens or the route map is
// created. Its owner closes it; a double-click, a key or a click on a square closes it too.
// Each close fades it out and destroys it, so the next use makes a new one.
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class FrmSplash;
}

// The squares' next green level: 30 more, back to 0 at 240 (0, 30, ..., 210, 0, ...).
int NextSplashGreen(int level);

class FrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit FrmSplash(QWidget* parent = nullptr);
    ~FrmSplash() override;

    int greenLevel() const { return greenLevel_; }
    QColor squareColor(int index) const;
    QTimer& animationTimer() { return AnimationTimer; }
    // One step of the animation, as each tick of the timer runs it.
    void AnimationTimer_Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSquares(int green);

    std::unique_ptr<Ui::FrmSplash> ui;
    QTimer AnimationTimer;
    int greenLevel_ = 0;
    bool closing_ = false;
};
