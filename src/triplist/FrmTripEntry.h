#pragma once
// The family of per-trip entry forms (delivery results, highway distance, consumed fuel,
// supplied fuel): opened for one trip (fmDRGID) they read its row, let the operator edit number
// boxes checked when left, and write the row (insert while the trip has none, then update).
// The opener sets fmDRGID and EndCheckFlg ("True": closing while unregistered asks first).
#include "triplist/TripEntryRows.h"

#include <QDialog>
#include <QPalette>
#include <QString>
#include <vector>

class DbConnection;
class DataOpen;
class QLabel;
class QLineEdit;
class QPushButton;

class FrmTripEntry : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString fmDRGID READ fmDRGID WRITE setFmDRGID)
    Q_PROPERTY(QString EndCheckFlg READ EndCheckFlg WRITE setEndCheckFlg)
public:
    ~FrmTripEntry() override;

    QString fmDRGID() const { return tripText_; }
    void setFmDRGID(const QString& id) { tripText_ = id; }
    QString EndCheckFlg() const { return endCheck_ ? QStringLiteral("True") : QStringLiteral("False"); }
    void setEndCheckFlg(const QString& flag) { endCheck_ = flag.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

    // Reads the trip's row (done by the first showing when not called before).
    void LoadForm();
    // 書込: the checks before writing, then insert or update. True when written.
    bool cmdWrite_Click();

protected:
    enum class BoxCheck { Pass, Fail, RestoreOnly };

    FrmTripEntry(EntryTable table, QWidget* parent, DbConnection* db);
    // Called by each form after setupUi: the boxes are found by their names txtEdit_0...
    void SetupFamily(int boxCount, const QString& allowed);

    virtual void LoadEntryRow() = 0;
    // Checks box i (1..) when it is left; a passing check formats the box.
    virtual BoxCheck CheckBox(int i) = 0;
    // The checks before writing; false when refused (message shown, focus moved).
    virtual bool CheckBeforeWrite() { return true; }
    // The values written, in the table's column order.
    virtual QStringList WrittenValues() const = 0;
    virtual void WriteMessages(bool insert, bool ok, const QString& error) = 0;
    // The trip list's callback after a write.
    virtual void NotifyList(DataOpen& list) = 0;
    virtual void EnterKey(int i);

    void SetEntryMode(bool unregistered);
    void ShowReadError(const QString& operation, const EntryRead& read);
    void Message(const QString& text);
    QLineEdit* Box(int i) const { return boxes_.at(size_t(i)); }
    QString BoxText(int i) const;
    void SetLastValid(int i);
    DbConnection& Db() const;
    qint32 TripId() const;
    // The write messages of the three simple members: the word and the trip ID.
    void WordMessages(const QString& word, bool insert, bool ok, const QString& error);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc closes as 閉じる does, with its question.
    void reject() override { close(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EntryTable table_;
    DbConnection* db_ = nullptr;
    QString tripText_;
    bool endCheck_ = false;
    bool unregistered_ = true;
    bool loaded_ = false;
    bool refused_ = false;   // a box check just failed: the click that took the focus does not run
    std::vector<QLineEdit*> boxes_;
    std::vector<QString> lastValid_;
    QPalette boxPalette_;
};
