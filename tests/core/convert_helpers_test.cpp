// File, folder and version helpers of the common module.
#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Follows one folder from missing through created to deleted. The flag of ExistsPath chooses the
// kind: true asks for a folder, false for a file, and an item of the other kind does not count.
TEST(ConvertHelpers, PathsAreTestedCreatedAndDeletedReadOnlyItemsIncluded)
{
    const QString base = TestDb::scratchDir() + QStringLiteral("/helpers");
    const QString folder = base + QStringLiteral("/work");
    QDir().mkpath(base);
    EXPECT_FALSE(ExistsPath(folder, true));
    CreateFolderIfMissing(folder + QStringLiteral("/a/b"));   // one level only: the parent is missing
    EXPECT_FALSE(ExistsPath(folder, true));
    CreateFolderIfMissing(folder);
    // The second call meets an existing folder and must leave it as it is.
    CreateFolderIfMissing(folder);
    ASSERT_TRUE(ExistsPath(folder, true));
    EXPECT_FALSE(ExistsPath(folder, false));

    QDir().mkpath(folder + QStringLiteral("/sub"));
    const QString file = folder + QStringLiteral("/sub/data.bin");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    // On Unix, deleting a file needs write permission on its folder, so DeletePath has to lift
    // this protection first. The execute bit stays so that the file inside can still be looked up.
    QFile::setPermissions(folder + QStringLiteral("/sub"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(ExistsPath(file, false));
    EXPECT_FALSE(ExistsPath(file, true));
    DeletePath(folder, true);
    EXPECT_FALSE(ExistsPath(folder, true));
    DeletePath(folder, true);   // already gone: nothing happens

    // Windows drive paths name nothing here.
    EXPECT_FALSE(ExistsPath(QStringLiteral("C:\\QUORBA"), true));
}

TEST(ConvertHelpers, VersionsAndBoxes)
{
    // Exactly three numeric parts are joined as major * 1000000 + minor * 1000 + build; other
    // texts give "0". A build above 999 runs into the minor digits: 10.50.1600 is 10050000 + 1600
    // = 10051600.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"1.2.34", "1002034"}, {"1.2.0.34", "0"}, {"1.2", "0"}, {"a.b.c", "0"}, {"", "0"}, {"10.50.1600", "10051600"}};
    for (const auto& c : cases)
        EXPECT_EQ(VersionToNumber(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sh")), QString());

    QLineEdit box;
    box.setText(QStringLiteral("12345"));
    // Qt cuts text that is already longer than a new limit, so the selection is compared with the
    // current text and not with "12345".
    SetMaxLength(&box, 3);
    EXPECT_EQ(box.maxLength(), 3);
    SelectAllText(&box, true);
    EXPECT_EQ(box.selectedText(), box.text());
    EXPECT_EQ(box.palette().color(QPalette::Base), QColor(255, 255, 128));
}

} // namespace
