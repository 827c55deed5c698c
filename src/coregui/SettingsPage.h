#pragma once
// The frame every page of the settings window is built on: the command bar (OK and
// キャンセル), the input boxes with their key filter, highlight, length limit and the check on
// leaving that puts the last valid text back, and the two ways OK stores a page.
//
// A page derives from SettingsPage, builds its controls (its own .ui), calls InitCommandBar
// and AddBox for each box, fills the boxes with SetBoxText (which also sets the last valid
// text), and implements StoreValues (and CheckPage where values must fit together).
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

// The caption of the program's own message boxes.
inline const QString kProgramTitle = QStringLiteral("ロダミナ");

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    enum class SaveForm {
        SaveOnChange,   // a changed flag; OK saves when set and closes only when the save succeeds
        AlwaysSave,     // OK saves, applies, and closes whatever the save gave
    };
    enum class KeyFilter { None, Digits, DigitsAndPoint };
    // What leaving a box resets besides the highlight colour (always reset).
    enum class LeaveReset { None, Colour, ColourAndSelection };
    enum class BadValue {
        None,      // the box is not checked on leaving
        Message,   // the box's message, the focus stays, the last valid text comes back
        Silent,    // the last valid text comes back, the focus moves on
    };
    struct BoxRule {
        int MaxLength = 0;   // characters that can be typed; 0 no limit; text the page sets is not cut
        KeyFilter Filter = KeyFilter::None;
        bool Highlight = false;   // light yellow while the box has the focus
        LeaveReset Reset = LeaveReset::None;
        BadValue Bad = BadValue::None;
        // Whether the trimmed text is in range; unset accepts everything.
        std::function<bool(const QString& trimmed)> Accept;
        QString Message;             // shown by the message form
        // Said beside the box when a typed key is refused by the filter; empty: refused silently.
        QString RefusedKeyNote;
        bool FocusStays = true;      // message form: the focus goes back into the box
        // Range of the leading number of the text (an empty text is 0), halves rounded to even.
        static std::function<bool(const QString&)> Range(double lo, double hi, bool integer = true);
    };

    SettingsPage(const QString& formName, SaveForm form, QWidget* parent = nullptr);
    ~SettingsPage() override;

    const QString& formName() const { return formName_; }
    bool changed() const { return changed_; }
    // The box's last valid text (the Tag).
    QString lastValid(const QLineEdit* box) const;

    // Checks the box as leaving it does; false when its text was refused and put back.
    bool ValidateBox(QLineEdit* box);
    // The command bar's buttons, as clicking them does.
    void ClickOk();
    void ClickCancel();

protected:
    // Wires OK (cmdExec(1)) and キャンセル (cmdExec(0)); with save-on-change OK follows the flag.
    void InitCommandBar(QPushButton* ok, QPushButton* cancel);
    void AddBox(QLineEdit* box, const BoxRule& rule);
    // Fills a box: its text and its last valid text.
    void SetBoxText(QLineEdit* box, const QString& text);
    void SetLastValid(QLineEdit* box, const QString& text);
    // Stores the flag and enables OK with it.
    void SetChanged(bool changed);
    // Save-on-change pages: whether keys that pass the filter mark the page changed.
    void SetKeysMarkChanged(bool on) { keysMarkChanged_ = on; }

    // The cross-check before storing; on failure call CheckFailed and return false.
    virtual bool CheckPage() { return true; }
    // Stores every value; false with a description in `error` on failure.
    virtual bool StoreValues(QString& error) = 0;
    // Whether StoreValues writes to the database (the save then runs in a transaction).
    virtual bool StoresToDatabase() const { return false; }
    // What the always-save form applies to the main window after saving.
    virtual void ApplyAfterSave() {}
    // The OK and キャンセル actions; pages with a command of their own override them.
    virtual void OnOk();
    virtual void OnCancel();

    // SavePage: true when the page may close.
    bool SavePage();
    // Shows a failed cross-check ("入力エラー", exclamation) and puts the focus into `box`.
    void CheckFailed(const QString& message, QWidget* box, const QString& errorDescription = QString());

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box {
        BoxRule Rule;
        QString Tag;
        QPalette Palette;   // the colours before the highlight
    };
    bool filterKey(QLineEdit* box, const Box& state, QKeyEvent* key);
    void enterBox(QLineEdit* box, const Box& state);
    void leaveBox(QLineEdit* box, const Box& state, Qt::FocusReason reason);

    QString formName_;
    SaveForm saveForm_;
    bool changed_ = false;
    bool keysMarkChanged_ = false;
    bool clickRefused_ = false;
    bool closing_ = false;   // a refused box kept the focus: the click that took it is void
    QPointer<QPushButton> ok_;
    QPointer<QPushButton> cancel_;
    QHash<QLineEdit*, Box> boxes_;
    QList<QLineEdit*> order_;   // in the order they were added
};
