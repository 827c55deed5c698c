#pragma once
// Keeps a program to one instance per settings folder: an exclusive lock on a file there,
// held while the process lives and released by the system when it ends, however it ends.
#include <QString>

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // Locks `fileName` in `folder` (created when missing). False when another holder has it
    // (or the lock file cannot be opened).
    bool tryLock(const QString& folder, const QString& fileName);
    bool locked() const { return fd_ >= 0; }
    void unlock();

private:
    int fd_ = -1;
};
