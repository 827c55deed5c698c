#pragma once
// The date box of every window: a click into it selects the whole section under the pointer
// (year, month or day), as the date picker the offices know does, so that the digits typed
// next replace it. A plain QDateEdit only places the cursor there, and "2023" typed into the
// middle of "2025" makes no year and is dropped, leaving the old date.
//
// A date typed or pasted over the whole box ("2024/03", "2024-3-5", "20240305") is taken whole
// when the box is left (Tab, Enter, a click elsewhere): a plain QDateEdit drops the digits typed
// over its whole text and keeps its old year, so "2024/03" became the box's year with month 03.
#include <QDateEdit>

#include <optional>

class QValidator;

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date a text typed whole stands for in this box's format: its sections in the format's
    // order, apart by "/", "-", "." or a blank, or run together at their widths; the sections
    // left out keep this box's. Empty when it is no date or out of the box's range.
    std::optional<QDate> dateFromTypedText(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab and Backtab come here before keyPressEvent.
    bool focusNextPrevChild(bool next) override;

private:
    bool wholeTextSelected() const;
    void showTyped(const QString& text);
    // Ends a date typed whole: takes it when it is a date, else shows the box's date again.
    void takeTyped(bool keep);

    bool typingWhole_ = false;
    QString typed_;
    const QValidator* validator_ = nullptr;
};
