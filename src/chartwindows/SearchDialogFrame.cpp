/*
 * Provides the common part of the modeless search dialogs: start time, search, stepping through
 * hits, zoom and player. A derived dialog adds its panels with InstallPanels, runs FormLoad and
 * supplies the criteria, the search and the display of a hit through virtual methods. Search
 * checks the input, fills hitList_ and shows the first hit; Step moves hitIndex_ and shows
 * another. Hits count from 1, with element 0 as a filler, so the number of hits is the list's size
 * minus 1.
 */
#include "chartwindows/SearchDialogFrame.h"

#include "ui_SearchDialogFrame.h"

#include "chartwindows/SearchHits.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/RouteMapInterface.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The zoom choices and their index into the chart's time-scale table; one minute is not offered.
const std::pair<const char*, int> kZoomChoices[] = {{"24時間", 0}, {"12時間", 1}, {"8時間", 2}, {"4時間", 3}, {"2時間", 4},
                                                     {"1時間", 5},  {"30分", 6},   {"10分", 7},  {"5分", 8}};

} // namespace

// Only wires the common widgets. LoadCriteria and ClearPanel are not called from here, because
// during base construction a virtual call would not reach the derived dialog.
SearchDialogFrame::SearchDialogFrame(const QString& formName, const QString& caption, int timeBoxIndex,
                                     bool positionedMarker, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      frame(std::make_unique<Ui::SearchDialogFrame>()), formName_(formName), positionedMarker_(positionedMarker)
{
    frame->setupUi(this);
    setObjectName(formName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    timeBox_ = frame->txtEdit_2;
    // The box takes the number its dialog gives it: timeBoxIndex 4 makes it txtEdit_4.
    timeBox_->setObjectName(QStringLiteral("txtEdit_%1").arg(timeBoxIndex));
    // Both buttons get the same handler, which reads the state of optSearch_1, so the order of the
    // two toggles does not matter.
    connect(frame->optSearch_0, &QPushButton::toggled, this, [this] { timeBox_->setEnabled(frame->optSearch_1->isChecked()); });
    connect(frame->optSearch_1, &QPushButton::toggled, this, [this] { timeBox_->setEnabled(frame->optSearch_1->isChecked()); });
    connect(frame->cmdSearch_0, &QPushButton::clicked, this, [this] { Search(); });
    connect(frame->cmdSearch_1, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(frame->cmdSearch_2, &QPushButton::clicked, this, [this] { Step(1); });
    connect(frame->cmdScale, &QPushButton::clicked, this, [this] { Zoom(); });
    connect(frame->cmdExit, &QPushButton::clicked, this, [this] { close(); });
}

SearchDialogFrame::~SearchDialogFrame() = default;

QGroupBox* SearchDialogFrame::ResultFrame() const
{
    return frame->Frame2;
}

void SearchDialogFrame::InstallPanels(QWidget* criteria, QWidget* results)
{
    frame->vboxCriteria->addWidget(criteria);
    frame->vboxResult->addWidget(results);
    // Must follow the two addWidget calls: these make the panels children of the dialog, and
    // findChildren then returns their edit boxes together with the time box.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->installEventFilter(this);
    if (auto* player = findChild<QPushButton*>(QStringLiteral("cmdDrvPlayer")))
        connect(player, &QPushButton::clicked, this, [this] { Player(); });
}

// Brings the dialog to its starting state. It needs the derived panels in place, since it calls
// LoadCriteria and, through Clear, ClearPanel.
void SearchDialogFrame::FormLoad()
{
    try {
        setProperty("Tag", QString());
        hitIndex_ = 0;
        adjustSize();
        PlaceTopRight(this);
        AnimateTrayZoom(this, false);
        SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
        timeBox_->setMaxLength(8);
        frame->cmdSearch_1->setEnabled(false);
        frame->cmdSearch_2->setEnabled(false);
        timeBox_->setText(QStringLiteral("00:00:00"));
        LoadCriteria();
        // Set after LoadCriteria, so the dialog opens without a start time whatever the criteria
        // loading did to the buttons.
        frame->optSearch_0->setChecked(true);
        timeBox_->setEnabled(false);
        frame->cmbTimeScale->clear();
        for (const auto& [text, index] : kZoomChoices)
            frame->cmbTimeScale->addItem(QString::fromUtf8(text), index);
        // Entry 1 is the 12-hour choice, whose time-scale index is also 1.
        frame->cmbTimeScale->setCurrentIndex(1);
        Clear();
    } catch (...) {
        Clear();
    }
}

void SearchDialogFrame::Clear()
{
    try {
        ClearPanel();
        if (auto* player = findChild<QPushButton*>(QStringLiteral("cmdDrvPlayer")))
            player->setEnabled(false);
    } catch (...) {
    }
}

QString SearchDialogFrame::Marker() const
{
    return property("Tag").toString();
}

void SearchDialogFrame::SetMarker()
{
    // Dialogs created without positionedMarker keep the empty Tag from FormLoad.
    if (positionedMarker_)
        setProperty("Tag", QStringLiteral("1"));
}

// Gives no value when optSearch_1 is off. Search runs CheckCriteria first, so a start time that
// cannot be read is refused before RunSearch is called.
std::optional<qint32> SearchDialogFrame::StartSecond() const
{
    if (!frame->optSearch_1->isChecked())
        return std::nullopt;
    return ParseStartTimeOfDay(timeBox_->text());
}

int SearchDialogFrame::BoxNumber(const QLineEdit* box)
{
    // A box without a usable number counts as 0, which CheckCriteria refuses for the boxes in
    // numericBoxes_.
    return CriteriaBoxValue(box->text()).value_or(0);
}

// Stops at the first bad box, reports it and moves the focus there. Each numeric box must hold 1
// to its Max: with a Max of 60, both 0 and 61 are refused while 1 and 60 pass.
bool SearchDialogFrame::CheckCriteria()
{
    QLineEdit* failed = nullptr;
    for (const NumericBox& b : numericBoxes_) {
        const std::optional<qint32> v = CriteriaBoxValue(b.Box->text());
        if (b.Box->text().isEmpty() || !v || *v < 1 || *v > b.Max) {
            failed = b.Box;
            break;
        }
    }
    // The start time is read as a time of day, so a time the search could not use is refused.
    if (!failed && frame->optSearch_1->isChecked() && !ParseStartTimeOfDay(timeBox_->text()))
        failed = timeBox_;
    if (!failed)
        return true;
    Dialogs().message(DialogIcon::Warning, QStringLiteral("検索条件エラー"), QStringLiteral("検索条件に不正があります。"));
    failed->setFocus();
    return false;
}

void SearchDialogFrame::EmptyHitList()
{
    hitList_ = EmptyArray<EventData>();
}

void SearchDialogFrame::Search()
{
    try {
        // Both step buttons go off first. UpdateAndShow turns them on again only for two or more
        // hits, so after a single hit they stay off.
        frame->cmdSearch_1->setEnabled(false);
        frame->cmdSearch_2->setEnabled(false);
        if (!CheckCriteria()) {
            EmptyHitList();
            Clear();
            return;
        }
        EmptyHitList();
        // A false return ends the search without a question; the offer to change the conditions is
        // made only when the search ran but found nothing.
        if (!RunSearch(hitList_)) {
            EmptyHitList();
            Clear();
            return;
        }
        // Adds the filler element to a wholly empty list, so that size minus 1 gives 0 hits
        // instead of -1. Three hits make a size of 4.
        if (hitList_.empty())
            hitList_.resize(1);
        const bool found = hitList_.size() > 1;
        AfterSearch(found);
        if (!found) {
            const bool again = Dialogs().askYesNo(QStringLiteral("データ未検出"),
                                                  QStringLiteral("検索条件で指定したデータは検出されませんでした。\r\n"
                                                                 "条件を変えて検索しますか？"));
            if (!again) {
                close();
                // Returns at once, as closeEvent has already emptied the list and released the
                // dialog's registration.
                return;
            }
            EmptyHitList();
            Clear();
            return;
        }
        hitIndex_ = 1;
        UpdateAndShow();
    } catch (...) {
        EmptyHitList();
        Clear();
    }
}

// Moves one hit and stops at both ends: with three hits, a step forward from hit 3 stays at 3 and
// shows it again.
void SearchDialogFrame::Step(int direction)
{
    const int n = int(hitList_.size()) - 1;
    if (direction < 0 && hitIndex_ > 1)
        --hitIndex_;
    else if (direction > 0 && hitIndex_ < n)
        ++hitIndex_;
    UpdateAndShow();
}

void SearchDialogFrame::UpdateAndShow()
{
    const int n = int(hitList_.size()) - 1;
    if (n > 1) {
        // With three hits, hit 1 allows only forward, hit 2 both directions and hit 3 only back.
        frame->cmdSearch_1->setEnabled(hitIndex_ >= 2);
        frame->cmdSearch_2->setEnabled(hitIndex_ < n);
    }
    if (hitIndex_ >= 1 && hitIndex_ <= n) {
        try {
            // Old values are wiped first, so a field that ShowResult does not fill cannot keep
            // data of the previous hit.
            Clear();
            QApplication::beep();
            const EventData& hit = hitList_[size_t(hitIndex_)];
            ShowResult(hit);
            SetMarker();
            if (MainScreenInterface* main = TheMainScreen())
                main->SetCursol(hit.Date);
        } catch (...) {
        }
    }
    // Clear has turned the player button off, so turning it on has to come after the display, and
    // only where the configuration reports a player.
    if (TheConfig().DvrPlayerAvailable)
        if (auto* player = findChild<QPushButton*>(QStringLiteral("cmdDrvPlayer")))
            player->setEnabled(true);
}

void SearchDialogFrame::Zoom()
{
    try {
        // Without an opened trip there is nothing to zoom.
        if (TheTrip().General.ID <= 0)
            return;
        // The index is the entry's stored data, not its position in the list, so kZoomChoices
        // could be reordered without changing what an entry does.
        const int index = frame->cmbTimeScale->currentData().toInt();
        SetMarker();
        MainScreenInterface* main = TheMainScreen();
        if (main)
            main->SetTimeScale(index);
        if (RouteMapInterface* map = LoadedRouteMap()) {
            // The map is centred on the main window's cursor time before its scale changes.
            // Without a main window only the scale is set.
            if (main)
                map->SetMainCenterDate(main->CursolTime());
            map->SetTimeScale(index);
        }
    } catch (...) {
    }
}

void SearchDialogFrame::Player()
{
    if (MainScreenInterface* main = TheMainScreen())
        main->ExecPlayer(PlayerTime());
}

bool SearchDialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without printable text, such as Backspace or Ctrl+V, pass through. Pasted text is
        // therefore not filtered here and is judged by CheckCriteria.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QChar c = text.at(0);
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            // The colon is accepted only in the time box, for input such as 08:30:00.
            const bool colon = c == QLatin1Char(':') && box == timeBox_;
            if (!digit && !colon)
                return true;
        }
    } else if (box && event->type() == QEvent::FocusIn) {
        // Delayed until the event loop runs again, because the mouse press that gave the focus
        // would otherwise undo the selection. With box as context, the call is dropped if the box
        // is destroyed first.
        QTimer::singleShot(0, box, [box] {
            if (!box->text().isEmpty())
                box->selectAll();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void SearchDialogFrame::reject()
{
    // Sends Esc through closeEvent, so the dialog is cleaned up instead of merely hidden.
    close();
}

void SearchDialogFrame::closeEvent(QCloseEvent* event)
{
    // The cleanup runs once, even if another close event follows.
    if (!unloaded_) {
        unloaded_ = true;
        EmptyHitList();
        // An exception from the derived dialog's Unloading must not prevent the unregistering
        // below.
        try {
            Unloading();
        } catch (...) {
        }
        AnimateTrayZoom(this, true);
        WindowRegistry::Unregister(formName_);
    }
    // Accepted directly: QDialog::closeEvent would call reject(), which leads back to close().
    event->accept();
}
