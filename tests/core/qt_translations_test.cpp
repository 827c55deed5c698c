// Qt's own dialog texts in Japanese once the start-up helper ran.
#include "core/CommonHelpers.h"

#include <QMessageBox>
#include <QPushButton>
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
