/*
 * Holds one fit callback, runs it on request and on the view's show and resize events, and
 * compares view states to decide whether it still applies.
 */
#include "map/MapFitOnSize.h"

#include "platformgui/MapView.h"

#include <QEvent>

MapFitOnSize::MapFitOnSize(MapView* view) : QObject(view), view_(view)
{
    view_->installEventFilter(this);
}

void MapFitOnSize::request(std::function<void()> fit)
{
    fit_ = std::move(fit);
    // Without this, a new fit would be dropped unrun if the map had moved since the last one.
    left_.reset();
    run();
}

void MapFitOnSize::drop()
{
    fit_ = nullptr;
    left_.reset();
}

MapFitOnSize::ViewState MapFitOnSize::current() const
{
    return {view_->centerX(), view_->centerY(), view_->mapScale(), view_->dir()};
}

void MapFitOnSize::run()
{
    if (!fit_ || running_ || !view_->isVisible() || view_->width() <= 0 || view_->height() <= 0)
        return;
    if (left_ && current() != *left_) {
        drop();   // someone moved the map since: it stays where they put it
        return;
    }
    running_ = true;
    try {
        fit_();
    } catch (...) {
    }
    running_ = false;
    // Recorded even when the fit threw, so the next resize compares against this state.
    left_ = current();
}

bool MapFitOnSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        run();
    return QObject::eventFilter(watched, event);
}
