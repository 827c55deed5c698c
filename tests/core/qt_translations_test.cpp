// Qt's own dialog texts in Japanese once the start-up helper ran.
#include "core/CommonHelpers.h"
#include "coregui/JapaneseFileDialog.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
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
