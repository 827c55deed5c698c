#include "coregui/JapaneseFileDialog.h"

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The columns of the file system model: name, size, type, date modified.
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
}
