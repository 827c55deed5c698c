/*
 * Gives the compact view's small windows their shared behaviour: registration by form name,
 * colouring from the chart's colour slots, a caption strip and placement. Derived windows override
 * Snap, which runs on showing and on activation.
 */
#include "mainwindow/CompactSatellite.h"

#include "chart/ChartMapping.h"
#include "core/ChartColors.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <cstring>

CompactSatellite::CompactSatellite(const QString& formName, QWidget* owner, Qt::WindowFlags flags)
    : QWidget(owner, flags)
    , formName_(formName)
    , owner_(owner)
{
    // Closing deletes the object, so a plain pointer kept elsewhere would dangle.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Register(formName_, this);
}

CompactSatellite::~CompactSatellite()
{
    // The QWidget base still exists here, but the derived window's part is already destroyed.
    AnimateTrayZoom(this, true);
}

QWidget* CompactSatellite::Owner() const
{
    // The guarded pointer turns null when the owner is destroyed; the main screen's window then
    // stands in, and the result can still be null.
    if (owner_)
        return owner_;
    MainScreenInterface* main = TheMainScreen();
    return main ? main->Window() : nullptr;
}

bool CompactSatellite::Registered() const
{
    return WindowRegistry::Find(formName_) == this;
}

QLabel* CompactSatellite::OwnerLabel(QWidget* owner, const QString& name)
{
    if (!owner)
        return nullptr;
    // The satellites are the owner's children and carry labels of the same names.
    const QList<QLabel*> found = owner->findChildren<QLabel*>(name);
    // window() yields the top-level window holding the label, so a label inside a satellite gives
    // that satellite and is passed over.
    for (QLabel* l : found)
        if (l->window() == owner)
            return l;
    return nullptr;
}

namespace {
// Gives the slot's index, or -1 for a null or unknown key; the match is case-sensitive.
int SlotOf(const char* key)
{
    if (!key)
        return -1;
    const auto& table = ChartColorSlots();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp(table[i].Key, key) == 0)
            return int(i);
    return -1;
}
} // namespace

void CompactSatellite::Paint(QWidget* w, const char* foreKey, const char* backKey)
{
    if (!w)
        return;
    const auto& colors = TheConfig().ColorConfig.ChartColors;
    QPalette pal = w->palette();
    if (const int fore = SlotOf(foreKey); fore >= 0)
        pal.setColor(QPalette::WindowText, ColorFromStored(colors[size_t(fore)]));
    if (const int back = SlotOf(backKey); back >= 0) {
        pal.setColor(QPalette::Window, ColorFromStored(colors[size_t(back)]));
        // A child widget does not paint its Window colour by itself, so the background needs this
        // flag.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

// Call it once the title and a box layout are set: without the layout it does nothing, and the
// strip copies the title as it is now.
void CompactSatellite::AddCaption()
{
    auto* rows = qobject_cast<QBoxLayout*>(layout());
    if (!rows)
        return;
    auto* caption = new QLabel(windowTitle(), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    caption->setWordWrap(true);
    caption->setContentsMargins(3, 1, 3, 1);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    QPalette colours = caption->palette();
    // The active colours are set for all palette groups, so the strip looks the same when the
    // window loses focus.
    colours.setColor(QPalette::Window, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Active, QPalette::HighlightedText));
    caption->setPalette(colours);
    caption->setAutoFillBackground(true);
    rows->insertWidget(0, caption);
    // A thin border round caption and contents, as a tool window's frame draws.
    rows->setContentsMargins(1, 1, 1, 1);
    // The window's own background shows through the one-pixel margins and forms the border.
    QPalette border = palette();
    border.setColor(QPalette::Window, border.color(QPalette::Mid));
    setPalette(border);
    setAutoFillBackground(true);
}

void CompactSatellite::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Snap();
}

void CompactSatellite::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange arrives on losing activation too; the second test limits the snap to
    // gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Snap();
}
