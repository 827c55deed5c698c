// A saved workbook is readable as any new file of the user is (the temporary file it is
// written through is private), and a replaced file keeps its mode.
#include "platformgui/Workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

} // namespace

TEST(WorkbookSaveMode, NewFileFollowsTheUmaskAndReplacedFileKeepsItsMode)
{
    QTemporaryDir dir;
    Workbook book;
    book.addSheet(QStringLiteral("Sheet1")).setValue(1, 1, 1);
    const mode_t old = ::umask(022);
    const QString fresh = dir.filePath(QStringLiteral("new.xlsx"));
    EXPECT_TRUE(book.save(fresh));
    EXPECT_EQ(ModeOf(fresh), mode_t(0644));

    const QString kept = dir.filePath(QStringLiteral("kept.xlsx"));
    EXPECT_TRUE(book.save(kept));
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    EXPECT_TRUE(book.save(kept));
    EXPECT_EQ(ModeOf(kept), mode_t(0640));
    ::umask(old);
}
