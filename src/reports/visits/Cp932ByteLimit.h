#pragma once
// A line edit's length limit counted in CP932 bytes (a full-width character counts two), for
// typing, pasting and input-method text alike.
#include <QValidator>

class QLineEdit;

namespace visits {

class Cp932ByteLimit : public QValidator {
    Q_OBJECT
public:
    Cp932ByteLimit(int maxBytes, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    int maxBytes() const { return maxBytes_; }

private:
    int maxBytes_;
};

// Installs the limit on the box (replacing any validator it had).
void SetMaxBytes(QLineEdit* box, int maxBytes);

} // namespace visits
