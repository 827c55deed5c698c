// An .xlsx file opened as a template or a workbook the operator picks. First byte even: the
// rest is the file as it is. Odd: the rest is a bundle of the package's members (XML text),
// zipped here, so that mutations reach the sheets instead of breaking the zip's checksums.
#include "FuzzSupport.h"
#include "platformgui/Workbook.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {
// The archive is written through a callback into a growing buffer: a fixed buffer large enough
// for any input would be allocated and cleared for every input and slow the target down.
la_ssize_t Append(archive*, void* out, const void* bytes, size_t length)
{
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(bytes), qsizetype(length));
    return la_ssize_t(length);
}

QByteArray Zip(const std::vector<fuzz::BundleFile>& members)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_set_options(a.get(), "zip:compression=store");
    // No block padding: the zip ends where its central directory ends.
    archive_write_set_bytes_per_block(a.get(), 0);
    QByteArray out;
    if (archive_write_open(a.get(), &out, nullptr, Append, nullptr) != ARCHIVE_OK)
        return {};
    for (const auto& [name, content] : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(e.get(), name.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), content.size());
        if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
            return {};
        archive_write_data(a.get(), content.constData(), size_t(content.size()));
    }
    archive_write_close(a.get());
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    if (size < 1)
        return 0;
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    const QByteArray file = (data[0] & 1) ? Zip(fuzz::SplitBundle(rest)) : rest;
    const QString path = fuzz::FreshScratchFolder() + QStringLiteral("/book.xlsx");
    fuzz::WriteFile(path, file);
    QString error;
    if (auto book = Workbook::open(path, &error)) {
        for (int i = 1; i <= book->count() && i <= 4; ++i)
            book->sheet(i).name();
    }
    return 0;
}
