#pragma once
// The roll-call photo beside the roll-call record window: unpacks one photo file, converts the
// raw image and paints the 180 x 156 picture, mirrored when the record says so. The painted
// picture stays until the next successful painting.
#include <QDialog>
#include <QImage>
#include <memory>

namespace Ui {
class FrmImage;
}

class FrmImage : public QDialog {
    Q_OBJECT
public:
    explicit FrmImage(QWidget* parent = nullptr);
    ~FrmImage() override;

    void SetFileName(const QString& path) { path_ = path; }
    void SetReverseFlg(qint32 flag) { reverse_ = flag; }
    // Unpacks, converts and paints the stored file; a file that does not unpack is reported and
    // the previous picture stays. True when painted.
    bool SetBMP();
    // The painted picture (null before the first painting).
    const QImage& Picture() const { return picture_; }

private:
    std::unique_ptr<Ui::FrmImage> ui;
    QString path_;
    qint32 reverse_ = 0;
    QImage picture_;
};
