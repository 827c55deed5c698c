// Qt's own dialog texts in Japanese once the start-up helper ran.
#include "core/CommonHelpers.h"
#include "coregui/JapaneseFileDialog.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(QtTranslations, StandardButtonsReadJapaneseAfterStartUp)
{
    ASSERT_TRUE(InstallQtJapaneseTranslations()) << "qt6-translations-l10n is not installed";
    EXPECT_TRUE(InstallQtJapaneseTranslations()); // a second call keeps the one translator
    QMessageBox box(QMessageBox::Question, QStringLiteral("データ未検出"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Save);
    auto text = [&](QMessageBox::StandardButton b) { return box.button(b)->text().remove(QLatin1Char('&')); };
    EXPECT_TRUE(text(QMessageBox::Yes).startsWith(QStringLiteral("はい"))) << text(QMessageBox::Yes).toStdString();
    EXPECT_TRUE(text(QMessageBox::No).startsWith(QStringLiteral("いいえ"))) << text(QMessageBox::No).toStdString();
    EXPECT_TRUE(text(QMessageBox::Cancel).startsWith(QStringLiteral("キャンセル")));
    EXPECT_TRUE(text(QMessageBox::Save).startsWith(QStringLiteral("保存")));
}

// The file chooser's list: a folder's type and every date in Japanese, whatever the
// environment's locale (the tests run in C.UTF-8, whose dates read "13 Dec 2026").
TEST(QtTranslations, FileChooserListsTypesAndDatesInJapanese)
{
    ASSERT_TRUE(InstallQtJapaneseTranslations());
    const QLocale before;
    UseJapaneseLocale();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("日報")));
    QFile sheet(dir.filePath(QStringLiteral("日報_GPS.xlsx")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    QFile file(dir.filePath(QStringLiteral("運行.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\r\n");
    ASSERT_TRUE(file.flush());
    const QDateTime modified(QDate(2026, 12, 13), QTime(9, 5));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    JapaneseFileDialog dialog(nullptr, QStringLiteral("ファイルを開く"), dir.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const auto cell = [&](const QString& name, int column) {
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
            const QModelIndex i = m->index(r, 0, view->rootIndex());
            if (i.data().toString() == name)
                return m->index(r, column, view->rootIndex()).data().toString();
        }
        return QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cell(QStringLiteral("運行.csv"), 0).isEmpty(); }, 5000));
    EXPECT_EQ(cell(QStringLiteral("日報"), 2), QStringLiteral("フォルダー"));
    EXPECT_EQ(cell(QStringLiteral("運行.csv"), 3), QStringLiteral("2026/12/13 9:05"));
    EXPECT_FALSE(cell(QStringLiteral("日報"), 3).contains(QStringLiteral("Dec")));
    // At the dialog's own size the type and date columns show their texts whole ("フォルダー",
    // "xlsx ファイル"), not "フ…ー".
    QHeaderView* header = view->header();
    const QAbstractItemView* items = view;   // the hint is public on the base
    const auto fits = [&](int column) { return header->sectionSize(column) >= items->sizeHintForColumn(column); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return fits(2) && fits(3); }, 5000))
        << header->sectionSize(2) << " < " << items->sizeHintForColumn(2) << " or " << header->sectionSize(3) << " < "
        << items->sizeHintForColumn(3);
    dialog.close();
    QLocale::setDefault(before);
}

// The file chooser at its own size: the name column gives way, so that sizes ("11.50 KiB", not
// "11…KiB"), types and dates read whole and the date column ends inside the list, also in a
// folder the user enters by typing its name.
TEST(QtTranslations, FileChooserColumnsShowTheirTextsWholeAtItsOwnSize)
{
    ASSERT_TRUE(InstallQtJapaneseTranslations());
    const QLocale before;
    UseJapaneseLocale();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto make = [](const QString& path, qint64 size) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(size);
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("2026-12")));
    ASSERT_TRUE(make(dir.filePath(QStringLiteral("運行.csv")), 11776));   // 11.50 KiB
    ASSERT_TRUE(make(dir.filePath(QStringLiteral("2026-12/車両別燃費一覧_2026年12月_第一営業所.xlsx")), 1288490189));

    // Qt's dialog remembers its columns from the last one closed (a run of this test among them):
    // the dialog starts here as on a first use.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog/treeViewHeader"));
    JapaneseFileDialog dialog(nullptr, QStringLiteral("ファイルを開く"), dir.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // The first text of size, type or date that does not fit its cell; empty when all fit.
    const auto clipped = [&](int files) -> QString {
        const QAbstractItemModel* m = view->model();
        const int rows = m->rowCount(view->rootIndex());
        int sized = 0;
        for (int r = 0; r < rows; ++r)
            sized += m->index(r, 1, view->rootIndex()).data().toString().isEmpty() ? 0 : 1;
        if (sized < files)
            return QStringLiteral("(not listed yet)");
        for (int r = 0; r < rows; ++r)
            for (const int c : {1, 2, 3}) {
                const QModelIndex i = m->index(r, c, view->rootIndex());
                const QString text = i.data().toString();
                const int needed = view->fontMetrics().horizontalAdvance(text) + 2 * margin;
                if (needed > view->visualRect(i).width())
                    return QStringLiteral("%1 needs %2, has %3").arg(text).arg(needed).arg(view->visualRect(i).width());
            }
        return QString();
    };
    const auto dateEnd = [&] { return header->sectionViewportPosition(3) + header->sectionSize(3); };
    const auto expectAllShown = [&](const char* where) {
        SCOPED_TRACE(where);
        QString why;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (why = clipped(1)).isEmpty(); }, 5000)) << why.toStdString();
        EXPECT_LE(dateEnd(), view->viewport()->width()) << "the date column runs past the list's right edge";
        EXPECT_GT(header->sectionSize(0), 0);
    };
    expectAllShown("start folder");

    // The user types the folder's name and presses Enter: the dialog goes into it.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("2026-12"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.directory().dirName() == QStringLiteral("2026-12"); }, 5000));
    expectAllShown("entered folder");
    dialog.close();
    QLocale::setDefault(before);
}
