#pragma once
// The program's own windows, every form registered as the program registers them, on a test
// database holding one trip imported by the real import server: a generated recorder card in
// the classic model, or a generated GPS-logger track in the GPS-logger model. The trip is
// opened through the trip list as a user opens it. With a watcher of the windows that show
// and a closer of the modal windows and popup menus that commands open.
#include "chart_import_support.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/LoggerGenerator.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/RegisterWindows.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "triplist/DataOpen.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

// Every window that shows, as "class|object name|title", while it lives.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList Seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && qstrcmp(w->metaObject()->className(), "QTipLabel") != 0)
                Seen << QStringLiteral("%1|%2|%3").arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                                        w->windowTitle());
        }
        return false;
    }
};

// Closes, as the user would with Esc or the close box, the modal window and the popup menu
// that a command opens, except the window it is told to leave (the trip list being worked).
class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { closeOne(); });
        timer_.start();
    }
    QPointer<QWidget> Keep;
    QString KeepClass;    // windows of this class are left too
    QStringList Closed;   // "class|title" of each closed window

private:
    void closeOne()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            Closed << QStringLiteral("%1|%2").arg(QLatin1String(popup->metaObject()->className()), popup->windowTitle());
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == Keep.data() || (!KeepClass.isEmpty() && KeepClass == QLatin1String(modal->metaObject()->className())))
            return;
        Closed << QStringLiteral("%1|%2").arg(QLatin1String(modal->metaObject()->className()), modal->windowTitle());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QTimer timer_;
};

// Clicks into a date box just after the first `before` characters of its text (inside the
// section that follows them) and types `digits`, as a user corrects a date.
inline void TypeIntoDateBox(QDateEdit* box, int before, const QString& digits)
{
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const int x = edit->fontMetrics().horizontalAdvance(box->text().left(before)) + 3;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    QTest::keyClicks(box, digits);
}

class RealWindowsTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        // Files the commands write land in the scratch home and temporary folders.
        savedHome_ = qgetenv("HOME");
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("TMPDIR", temp_.path().toUtf8());
        WindowRegistry::Reset();
        RegisterMainWindowForms();
        QString error;
        ASSERT_TRUE(WriteReportTemplates(program_.path(), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != screen_.data() && w->isVisible())
                w->close();
        if (screen_)
            delete screen_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainScreen::SetChartViewFactory({});
        WindowRegistry::Reset();
        TheDb().close();
        TheTrip() = TripRecords{};
        qputenv("HOME", savedHome_);
        qputenv("TMPDIR", savedTmp_);
        ScratchSettingsTest::TearDown();
    }

    // Imports a generated recorder card (classic model: the GPS-logger tables dropped).
    void ImportCard(TestDb& db)
    {
        ZZ_REQUIRE_TEST_DB(db);
        DbConnection importDb;
        ImportedChartTrip imported;
        ImportAndOpenCard(db, importDb, cardgen::DemoScript(1, 1), imported);
        ASSERT_FALSE(HasFatalFailure());
        tripId_ = imported.Trip.General.ID;
        tripDay_ = imported.Trip.General.StartTime.date();
        ASSERT_NO_FATAL_FAILURE(DropLoggerTables(importDb));
    }

    // Drops the GPS-logger model's tables: the program then runs in the classic model.
    static void DropLoggerTables(DbConnection& db)
    {
        for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"})
            ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
    }

    // Imports a generated GPS-logger day (the full schema: the GPS-logger model).
    void ImportLogger(TestDb& db)
    {
        ZZ_REQUIRE_TEST_DB(db);
        DbConnection importDb;
        ASSERT_TRUE(importDb.open(db.connectionString(), DbEngine::PostgreSql)) << importDb.lastError().toStdString();
        ASSERT_TRUE(importDb.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?)"),
                                     {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(importDb.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"),
                                     {QStringLiteral("運転 太郎")}));
        ASSERT_NO_FATAL_FAILURE(tripId_ = ImportLoggerScript(db, loggergen::DemoScript(1, false)));
        ASSERT_GT(tripId_, 0);
        const QVariant start = importDb.scalar(QStringLiteral("SELECT StartTime FROM General WHERE ID=?"), {tripId_});
        tripDay_ = start.toDateTime().date();
        if (!tripDay_.isValid())
            tripDay_ = QDate::fromString(start.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        ASSERT_TRUE(tripDay_.isValid());
    }

    // One more GPS-logger track of vehicle 101 and driver 201 (ImportLogger wrote them),
    // registered by the real import server: its trip's id, 0 on failure.
    qint32 ImportLoggerScript(TestDb& db, const loggergen::Script& script)
    {
        ImportServer server(db, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        QTcpSocket client;
        EXPECT_TRUE(server.start(client)) << server.log().toStdString();
        loggergen::WriteTrackFolder(script, server.workFolder());
        const QStringList last = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("101"),
                                                            QStringLiteral("100"), QStringLiteral("201"), QStringLiteral("0"),
                                                            QStringLiteral("1")});
        EXPECT_EQ(last.value(0), QStringLiteral("I")) << last.join(QLatin1Char('|')).toStdString()
                                                      << server.log().toStdString();
        return last.value(0) == QLatin1String("I") ? RegisteredTripId(last) : 0;
    }

    // The main window loaded on the database and shown; the trip list's week holds the trip.
    void Start(TestDb& db)
    {
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        TheConfig().LoginInfo.DBEngine = 1;
        const QDate today = tripDay_.addDays(1);
        WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [today](QWidget* parent) {
            DataOpenSetup setup = DataOpenSetup::FromConfig();
            setup.Today = today;
            return new DataOpen(setup, parent);
        });
        screen_ = new MainScreen;
        screen_->SetProgramName(QStringLiteral("zizodazuda"));
        ASSERT_TRUE(screen_->FormLoad());
        screen_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.data()));
    }

    template <class T = QWidget>
    T* Child(QWidget* w, const QString& name) const
    {
        return w ? w->findChild<T*>(name) : nullptr;
    }
    QAction* Action(const char* name) const { return Child<QAction>(screen_.data(), QLatin1String(name)); }
    // ツール → 設定, with the administrator's logon typed into the dialog it asks first.
    void OpenSettings()
    {
        QTimer::singleShot(0, [] {
            QWidget* logon = QApplication::activeModalWidget();
            ASSERT_NE(logon, nullptr);
            QTest::keyClicks(logon->findChild<QLineEdit*>(QStringLiteral("txtUserID")), QStringLiteral("qelto"));
            auto* password = logon->findChild<QLineEdit*>(QStringLiteral("txtUserPassWord"));
            QTest::keyClicks(password, QStringLiteral("qelto"));
            QTest::keyClick(password, Qt::Key_Return);
        });
        Action("mnuConfig")->trigger();
    }
    QString Text(QWidget* w, const char* name) const
    {
        QObject* o = w ? w->findChild<QObject*>(QLatin1String(name)) : nullptr;
        return o ? o->property("text").toString() : QString();
    }

    // Runs `act` on the trip list once the Open command shows it.
    void WithTripList(const std::function<void(DataOpen&)>& act)
    {
        bool done = false;
        std::function<void()> poll;
        poll = [&] {
            auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
            // A list reading its period again is disabled until the rows are in: a user waits.
            if (!list || !list->isVisible() || !list->isEnabled()) {
                QTimer::singleShot(10, poll);
                return;
            }
            done = true;
            act(*list);
        };
        QTimer::singleShot(0, poll);
        Action("OpenMenue")->trigger();
        EXPECT_TRUE(done);
    }
    // Selects a trip in the list (a click on its row, with the modifier keys held): the trip
    // `id`, or the imported trip when `id` is 0.
    void SelectTrip(DataOpen& list, qint32 id = 0, Qt::KeyboardModifiers modifiers = {}) const
    {
        if (id == 0)
            id = tripId_;
        auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            if (item->text(list.Options().idColumn() - 1) == QString::number(id)) {
                view->scrollToItem(item);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualItemRect(item).center());
                return;
            }
        }
        ADD_FAILURE() << "trip " << id << " is not listed (" << view->topLevelItemCount() << " rows)";
    }
    // Opens the imported trip: the list's row, then 実行.
    void OpenTrip()
    {
        WithTripList([this](DataOpen& list) {
            SelectTrip(list);
            QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExec_0")), Qt::LeftButton);
        });
        ASSERT_EQ(TheTrip().General.ID, tripId_);
    }
    // The loaded route map window, or nullptr.
    static QWidget* Map() { return WindowRegistry::Find(QStringLiteral("frmDataMap")); }

    ScopedDialogService dialogs_;
    QPointer<MainScreen> screen_;
    qint32 tripId_ = 0;
    QDate tripDay_;
    QTemporaryDir home_, temp_;
    QByteArray savedHome_, savedTmp_;
};
