#pragma once
// A fit of the map view asked for before the view has its size. A window built hidden lays its
// map out only when it is shown, and a window manager may resize a new window once it has
// framed it: a fit worked out against the view before then picks a scale for a size the map
// never shows at. The fit runs when the view is shown, and again at each resize for as long as
// the view stays where the fit left it; once anything else has moved or zoomed the map, the
// fit is done with.
#include <QObject>
#include <functional>
#include <optional>

class MapView;

class MapFitOnSize : public QObject {
public:
    explicit MapFitOnSize(MapView* view);

    // Runs `fit` now when the view is shown, else once it is; replaces an earlier fit.
    void request(std::function<void()> fit);
    // Forgets the fit (a new route, the whole-route command).
    void drop();
    bool pending() const { return bool(fit_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ViewState {
        double lon = 0, lat = 0;
        int scale = 0, dir = 0;
        bool operator==(const ViewState&) const = default;
    };
    ViewState current() const;
    void run();

    MapView* view_;
    std::function<void()> fit_;
    std::optional<ViewState> left_;   // where the last run left the view
    bool running_ = false;
};
