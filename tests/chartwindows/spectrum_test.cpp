// The speed spectrum: stretch and transform length, labels, bars against a direct cosine
// transform, and the window on the opened trip's shown stretch.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/FftForm.h"
#include "chartwindows/RecordingMainScreen.h"
#include "chartwindows/SpeedSpectrum.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "trip/TripData.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks the speed spectrum first through its plain functions, then through the window.
// ComputeSpectrum cuts a stretch out of a speed vector and fills a SpectrumResult, whose
// coefficients go on to SpectrumColumns or SpectrumImage. The window test puts a synthetic page
// into the global trip and draws from there, so its fixture clears that trip and the window
// registry before and after. Samples count from index 1; slot 0 is filler held at 0.
std::vector<quint8> Speeds(int count, int value)
{
    std::vector<quint8> s(size_t(count) + 1, quint8(value));
    s[0] = 0;
    return s;
}

} // namespace

// The length is the smallest power of two that holds the samples, but at least 2: 1024 stays, one
// sample more doubles it to 2048, and 86400 passes 65536 and takes 131072.
TEST(SpeedSpectrumTest, TransformLengthHoldsTheStretch)
{
    const std::pair<qint64, qint32> cases[] = {{600, 1024}, {1024, 1024}, {1025, 2048}, {1, 2}, {2, 2}, {86400, 131072}};
    for (const auto& [samples, n] : cases)
        EXPECT_EQ(SpectrumSize(samples), n) << samples;
}

TEST(SpeedSpectrumTest, StretchLabelsAndPageEnd)
{
    const std::vector<quint8> speed = Speeds(1000, 40);
    SpectrumResult r;
    // The end index is exclusive: 1 to 601 covers samples 1 to 600, so the left label is 600 - 1 =
    // 599 and the middle one half of that.
    ASSERT_TRUE(ComputeSpectrum(speed, 1, 601, r));
    EXPECT_TRUE(r.Drawn);
    EXPECT_EQ(r.N, 1024);
    EXPECT_EQ(r.LeftLabel, QStringLiteral("599"));
    EXPECT_EQ(r.MiddleLabel, QStringLiteral("299.5"));

    // Cut at the page's last sample.
    ASSERT_TRUE(ComputeSpectrum(speed, 901, 2000, r));
    // Last is inclusive: the end is cut to 1000, and the 100 samples from 901 on give the label
    // 1000 - 901 = 99 and the length 128.
    EXPECT_EQ(r.Last, 1000);
    EXPECT_EQ(r.LeftLabel, QStringLiteral("99"));
    EXPECT_EQ(r.N, 128);

    // Beyond the page: nothing to draw.
    ASSERT_TRUE(ComputeSpectrum(speed, 1001, 1500, r));
    EXPECT_FALSE(r.Drawn);
}

TEST(SpeedSpectrumTest, BarsMatchADirectCosineTransform)
{
    std::vector<quint8> speed(65, 0);
    // 37 and 50 share no factor, so the samples take each value from 30 to 79 once in mixed order,
    // starting 67, 54. The transform pads them with 14 zeros to reach 64.
    for (int j = 1; j <= 50; ++j)
        speed[size_t(j)] = quint8(30 + (j * 37) % 50);
    SpectrumResult r;
    ASSERT_TRUE(ComputeSpectrum(speed, 1, 51, r));
    ASSERT_EQ(r.N, 64);
    const int n = 64;
    const std::vector<double> columns = SpectrumColumns(r.Coefficients, n);
    for (int k = 0; k < n; ++k) {
        double direct = 0;
        // The padded zeros add nothing, so the reference sum stops at the 50 real samples.
        for (int j = 0; j < 50; ++j)
            direct += speed[size_t(j + 1)] * std::cos(M_PI * (j + 0.5) * k / n);
        EXPECT_NEAR(r.Coefficients[size_t(k)], direct, 1e-9 * (1 + std::fabs(direct))) << k;
        double db;
        if (SpectrumBarDb(direct, db)) {
            EXPECT_NEAR(columns[size_t(k)], db, 1e-6) << k;
        }
    }
    // Half the width: each column holds the taller of its two bars.
    const std::vector<double> half = SpectrumColumns(r.Coefficients, 32);
    for (int c = 0; c < 32; ++c)
        EXPECT_DOUBLE_EQ(half[size_t(c)], std::max(columns[size_t(2 * c)], columns[size_t(2 * c + 1)]));
}

// Speeds of 0 still count as a drawn stretch, but each column comes out as minus infinity and the
// picture must equal the one made from no coefficients.
TEST(SpeedSpectrumTest, StoppedStretchHasNoBars)
{
    SpectrumResult r;
    ASSERT_TRUE(ComputeSpectrum(Speeds(600, 0), 1, 601, r));
    ASSERT_TRUE(r.Drawn);
    for (double top : SpectrumColumns(r.Coefficients, 289))
        EXPECT_TRUE(std::isinf(top) && top < 0);
    EXPECT_EQ(SpectrumImage(r.Coefficients, 289, 281), SpectrumImage({}, 289, 281));
}

class FftFormTest : public ::testing::Test {
protected:
    // Page 1 is the current page and the only one filled. Its speeds swing between 20 and 60, so a
    // stretch on it has bars to show.
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        WindowRegistry::Reset();
        RegisterChartCompanionForms();
        TripRecords& t = TheTrip();
        t.General.ID = 1;
        t.OpDataPages.resize(2);
        t.OpDataPages[1].Speed = Speeds(3600, 0);
        for (int j = 1; j <= 3600; ++j)
            t.OpDataPages[1].Speed[size_t(j)] = quint8(40 + 20 * std::sin(j / 30.0));
        t.General.CurrentPage = 1;
    }
    void TearDown() override
    {
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
    }
};

TEST_F(FftFormTest, DrawsTheShownStretchAndClosesOnDoubleClick)
{
    RecordingMainScreen main;
    ScopedDialogService dialogs;
    auto* form = qobject_cast<FftForm*>(WindowRegistry::Load(QStringLiteral("FftForm")));
    ASSERT_NE(form, nullptr);
    form->show();
    EXPECT_EQ(main.fftTicks, QList<bool>{true});
    auto* left = form->findChild<QLabel*>(QStringLiteral("lblXScale_2"));
    auto* middle = form->findChild<QLabel*>(QStringLiteral("lblXScale_1"));
    auto* plane = form->findChild<QLabel*>(QStringLiteral("GraphPlane"));
    const QImage empty = plane->pixmap().toImage();

    TheTrip().General.FirstDrawIndex = 1;
    TheTrip().General.LastDrawIndex = 601;
    QMetaObject::invokeMethod(form, "DrawChart");
    EXPECT_EQ(form->LastSpectrum().N, 1024);
    EXPECT_EQ(left->text(), QStringLiteral("599"));
    EXPECT_EQ(middle->text(), QStringLiteral("299.5"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblXScale_0"))->text(), QStringLiteral("2"));
    EXPECT_NE(plane->pixmap().toImage(), empty);

    // A stretch beyond the page empties the plot and leaves the labels.
    TheTrip().General.FirstDrawIndex = 4000;
    TheTrip().General.LastDrawIndex = 4600;
    QMetaObject::invokeMethod(form, "DrawChart");
    EXPECT_EQ(plane->pixmap().toImage(), empty);
    EXPECT_EQ(left->text(), QStringLiteral("599"));

    // A stopped stretch draws no bar and says nothing.
    for (int j = 1; j <= 600; ++j)
        TheTrip().OpDataPages[1].Speed[size_t(j)] = 0;
    TheTrip().General.FirstDrawIndex = 1;
    TheTrip().General.LastDrawIndex = 601;
    QMetaObject::invokeMethod(form, "DrawChart");
    EXPECT_EQ(plane->pixmap().toImage(), empty);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // No event loop runs here, so the form's deferred delete is sent by hand. The QPointer turns
    // null once the form is gone; the plain pointer must not be used after that.
    QPointer<FftForm> alive(form);
    QTest::mouseDClick(plane, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(main.fftTicks, (QList<bool>{true, false}));
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("FftForm")), nullptr);
}
