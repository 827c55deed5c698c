/*
 * Turns a photo file into a picture in three steps: unpack to raw bytes, split into red, green and
 * blue planes, and join them into an image. SetFileName and SetReverseFlg only store values, so
 * they must be called before SetBMP.
 */
#include "triplist/FrmImage.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "triplist/RollCallPhoto.h"
#include "ui_FrmImage.h"

#include <QPixmap>
#include <vector>

FrmImage::FrmImage(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmImage>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(sizeHint());
    // Beside the roll-call record window, level with its top.
    if (parent)
        PlaceWindow(this, parent->frameGeometry().topRight());
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
}

FrmImage::~FrmImage() = default;

bool FrmImage::SetBMP()
{
    const QString commandLine = u'"' + path_ + u'"';
    QByteArray raw;
    // Any result other than 0 is a failure. Returning here, before picture_ is assigned, is what
    // keeps the former picture.
    const int rc = InflatePhotoFile(path_, raw);
    if (rc != 0) {
        Dialogs().message(DialogIcon::Critical, QString(),
                          QStringLiteral("SetBMP：写真の解凍に失敗しました(") + commandLine + u':' + QString::number(rc) + u')');
        return false;
    }
    std::vector<uint8_t> red(kPhotoPlaneBytes), green(kPhotoPlaneBytes), blue(kPhotoPlaneBytes);
    rgb_conv2(reinterpret_cast<const uint8_t*>(raw.constData()), red.data(), green.data(), blue.data(), kPhotoWidth,
              kPhotoHeight);
    // Any nonzero flag mirrors the picture.
    picture_ = PhotoImage(red.data(), green.data(), blue.data(), reverse_ != 0);
    ui->Picture1->setPixmap(QPixmap::fromImage(picture_));
    return true;
}
