#include "coregui/JapaneseFileDialog.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// The columns of the file system model: name, size, type, date modified.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

class JapaneseColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && (index.column() == kTypeColumn || index.column() == kDateColumn)) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (index.column() == kTypeColumn && files->isDir(source))
                    return QStringLiteral("フォルダー");
                if (index.column() == kDateColumn)
                    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

JapaneseFileDialog::JapaneseFileDialog(QWidget* parent, const QString& title, const QString& startPath,
                                       const QString& filter)
    : QFileDialog(parent, title, startPath, filter)
{
    // Only Qt's own dialog takes the model above; a desktop's native one would ignore it.
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new JapaneseColumns(this));
    // Qt sizes the columns for "wwww…", "128.88 GB", "mp3Folder" and "10/29/81 02:02PM", so at the
    // dialog's size "11.5 KiB" reads "11…KiB", "フォルダー" reads "フ…ー" and the date starts past
    // the right edge. The name takes the room the other columns leave, and once a folder's
    // entries are there, size, type and date widen to their texts (a wider column, the user's
    // or a remembered one, stays).
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = qobject_cast<QFileSystemModel*>(proxyModel() ? proxyModel()->sourceModel() : nullptr);
    if (!view || !files)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    const auto fit = [view] {
        QHeaderView* header = view->header();
        const QAbstractItemView* items = view;   // the hint is public on the base
        for (const int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
            const int wanted = std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
            if (wanted > header->sectionSize(column))
                header->resizeSection(column, wanted);
        }
    };
    connect(files, &QFileSystemModel::directoryLoaded, view, fit);
}
