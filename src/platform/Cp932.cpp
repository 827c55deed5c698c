/*
 * Converts between QString and CP932 bytes with iconv, passing through UTF-8 in both directions.
 * Both conversions share one loop, which grows the output as needed and hands each sequence iconv
 * rejects to a callback supplying the replacement and the bytes to skip. The descriptors live per
 * thread and are reused, so each run starts by resetting them.
 */
#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <cstring>

namespace {

// iconv descriptors are not thread-safe; one pair per thread keeps conversion cheap.
struct Converters {
    iconv_t toCp = iconv_open("CP932", "UTF-8");
    iconv_t fromCp = iconv_open("UTF-8", "CP932");
    ~Converters()
    {
        if (toCp != reinterpret_cast<iconv_t>(-1)) iconv_close(toCp);
        if (fromCp != reinterpret_cast<iconv_t>(-1)) iconv_close(fromCp);
    }
};

Converters& converters()
{
    thread_local Converters c;
    return c;
}

// Converts in one pass; on an unconvertible input sequence the callback decides what
// to emit and how many input bytes to skip.
template <typename OnBad>
QByteArray run(iconv_t cd, const QByteArray& in, OnBad onBad)
{
    QByteArray out;
    // A descriptor that failed to open gives an empty result, just like empty input.
    if (cd == reinterpret_cast<iconv_t>(-1) || in.isEmpty())
        return out;
    // Clears conversion state left in the reused descriptor by an earlier run.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    while (srcLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = static_cast<size_t>(out.size()) - used;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out.data());
        if (r != static_cast<size_t>(-1))
            break;
        // iconv has already moved src past what it converted, so the loop resumes there with a
        // larger buffer.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            QByteArray repl;
            size_t skip = onBad(src, srcLeft, errno == EINVAL, repl);
            if (used + static_cast<size_t>(repl.size()) + 8 > static_cast<size_t>(out.size()))
                out.resize(out.size() * 2 + repl.size());
            memcpy(out.data() + used, repl.constData(), static_cast<size_t>(repl.size()));
            used += static_cast<size_t>(repl.size());
            src += skip;
            srcLeft -= skip;
        } else {
            break;
        }
    }
    out.resize(static_cast<qsizetype>(used));
    return out;
}

size_t utf8SequenceLength(unsigned char c)
{
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

QByteArray ToCp932(const QString& text)
{
    return run(converters().toCp, text.toUtf8(), [](const char* p, size_t left, bool, QByteArray& repl) {
        repl = "?";
        size_t n = utf8SequenceLength(static_cast<unsigned char>(*p));
        // Skips the whole character, so a four-byte emoji gives one '?' rather than four; the
        // clamp keeps srcLeft from wrapping below zero.
        return n > left ? left : n;
    });
}

QString FromCp932(const QByteArray& bytes)
{
    QByteArray utf8 = run(converters().fromCp, bytes, [](const char*, size_t left, bool truncated, QByteArray& repl) {
        if (truncated) {
            repl.clear();
            return left;
        }
        // U+FFFD spelt in UTF-8, the output encoding here. Skipping a single byte lets the next
        // one be tried as the start of a character.
        repl = "\xEF\xBF\xBD";
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
}

int Cp932Length(const QString& text)
{
    return static_cast<int>(ToCp932(text).size());
}
