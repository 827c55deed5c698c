// Writes the alert places' icon "ACC_DEACC.ICO": a 32 x 32 warning triangle (yellow with a red
// rim and a black exclamation mark) as a 32-bit Windows icon. Run by the build; the argument
// is the file to write.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 32;

struct Pixel {
    uint8_t b = 0, g = 0, r = 0, a = 0;
};

// Signed distance-like test: inside the triangle with corners (16, 2), (30, 29), (2, 29)
// shrunk by `inset` pixels.
bool InTriangle(double x, double y, double inset)
{
    const double ax = 16, ay = 2 + inset * 2.2, bx = 30 - inset * 1.9, by = 29 - inset, cx = 2 + inset * 1.9,
                 cy = 29 - inset;
    auto side = [](double px, double py, double qx, double qy, double x, double y) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ACC_DEACC.ICO\n", argv[0]);
        return 2;
    }
    std::vector<Pixel> img(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Pixel& p = img[size_t(y * kSize + x)];
            const double px = x + 0.5, py = y + 0.5;
            if (!InTriangle(px, py, 0))
                continue;
            p = InTriangle(px, py, 2.5) ? Pixel{0, 230, 255, 255} : Pixel{0, 0, 220, 255};
            const bool bar = std::abs(px - 16) < 1.6 && py > 11 && py < 22;
            const bool dot = std::hypot(px - 16, py - 25) < 1.8;
            if (bar || dot)
                p = Pixel{0, 0, 0, 255};
        }
    }
    // Icon directory, one entry, then the bitmap: header (height doubled for the mask), the
    // colour rows bottom-up and the all-clear AND mask (alpha carries the shape).
    const uint32_t maskRow = ((kSize + 31) / 32) * 4;
    const uint32_t bitmapBytes = 40 + kSize * kSize * 4 + maskRow * kSize;
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, bitmapBytes);
    Put32(out, 6 + 16);
    Put32(out, 40);
    Put32(out, kSize);
    Put32(out, kSize * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, kSize * kSize * 4 + maskRow * kSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            const Pixel& p = img[size_t(y * kSize + x)];
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    for (int y = kSize - 1; y >= 0; --y)
        for (uint32_t i = 0; i < maskRow; ++i) {
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k) {
                const int x = int(i * 8) + k;
                if (x < kSize && img[size_t(y * kSize + x)].a == 0)
                    bits |= uint8_t(0x80 >> k);
            }
            out.push_back(bits);
        }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f)
        return 1;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
