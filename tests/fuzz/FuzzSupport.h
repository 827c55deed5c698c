#pragma once
// Shared by the fuzz targets: scratch files for parsers that take a path, and the "bundle"
// input that stands for a folder of files (a recorder card, an export folder).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A Qt application object for the process (some parsers use Qt's text codecs and paths).
void EnsureApp();

// A folder of this process's own, emptied on every call, in shared memory when there is some.
QString FreshScratchFolder();
bool WriteFile(const QString& path, const QByteArray& bytes);

// Bundle: records of [name length, 1 byte][name][content length, 4 bytes little-endian][content].
// Names are relative paths of letters, digits, "_", "-", ".", "[", "]" and "/"; anything else (or a ".."
// part) is dropped, so a mutated name never leaves the scratch folder. A short last record
// takes what is left.
using BundleFile = std::pair<QString, QByteArray>;
std::vector<BundleFile> SplitBundle(const QByteArray& bundle);
QByteArray JoinBundle(const std::vector<BundleFile>& files);
// Writes a bundle's files into `folder`; the number written.
int WriteBundle(const QString& folder, const std::vector<BundleFile>& files);
// Every file under `folder` as a bundle (relative names), in name order.
std::vector<BundleFile> ReadFolder(const QString& folder);

} // namespace fuzz
