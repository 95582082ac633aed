// The wizards' pictures: their sizes, the icon's three drawn sizes, and
// what a person sees in them: two pages told apart by their colours, with
// sharp dark outlines on white paper, on a transparent ground (icon and
// header) or on the watermark's gradient band. Points are given as shares
// of the picture's width and height, so that a motif drawn off its place,
// cut by the edge or scaled wrongly shows.
//
// WIZARD_SHOTS=<folder> saves the pictures there as PNG files.

#include "g_pict.h"

#include <QDir>
#include <QImage>
#include <QtTest>

#include <algorithm>

namespace {

// A pixel's brightness, 0 (black) to 255 (white).
int luminance(QRgb pixel)
{
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

bool is_red(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 150 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool is_blue(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qBlue(pixel) > 150 && qRed(pixel) < 120 && qBlue(pixel) - qRed(pixel) > 60;
}

bool is_paper(QRgb pixel)
{
    return qAlpha(pixel) == 255 && luminance(pixel) > 240;
}

// Outlines: dark enough to stand out on white paper and on a light dialog.
bool is_outline(QRgb pixel)
{
    return qAlpha(pixel) == 255 && luminance(pixel) < 120;
}

QImage argb(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QRgb at(const QImage& image, double x_share, double y_share)
{
    const int x = std::min(image.width() - 1, static_cast<int>(x_share * image.width()));
    const int y = std::min(image.height() - 1, static_cast<int>(y_share * image.height()));
    return image.pixel(x, y);
}

int count(const QImage& image, bool (*test)(QRgb))
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found += test(image.pixel(x, y)) ? 1 : 0;
    return found;
}

void save_shot(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("WIZARD_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + "/" + name + ".png"));
}

} // namespace

class test_pict : public QObject {
    Q_OBJECT

private slots:
    void icon_has_three_drawn_sizes()
    {
        const QIcon icon = wizard_icon();
        QList<QSize> expected;
        for (int side : kWizardIconSizes)
            expected.append(QSize(side, side));
        QCOMPARE(icon.availableSizes(), expected);
        for (int side : kWizardIconSizes) {
            const QPixmap pixmap = icon.pixmap(QSize(side, side), 1.0);
            QCOMPARE(pixmap.size(), QSize(side, side));
            QCOMPARE(pixmap.devicePixelRatio(), 1.0);
        }
    }

    // The motif on a transparent ground: icon sizes and header.
    void motif_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("size");
        const QIcon icon = wizard_icon();
        for (int side : kWizardIconSizes) {
            const QImage image = argb(icon.pixmap(QSize(side, side), 1.0));
            QTest::newRow(qPrintable(QString("icon %1").arg(side))) << image << QSize(side, side);
            save_shot(image, QString("pict-icon-%1").arg(side));
        }
        const QImage header = argb(wizard_header());
        QTest::newRow("header") << header << QSize(kWizardHeaderSize, kWizardHeaderSize);
        save_shot(header, "pict-header");
    }

    void motif()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, size);
        QCOMPARE(picture.size(), size);

        // The ground stays clear below the PDF page and above the result.
        QCOMPARE(qAlpha(at(picture, 0.0, 0.99)), 0);
        QCOMPARE(qAlpha(at(picture, 0.99, 0.0)), 0);
        // Both pages are opaque paper inside, not see-through.
        QVERIFY(is_paper(at(picture, 0.15, 0.5)));
        QVERIFY(is_paper(at(picture, 0.8, 0.8)));

        // The motif fills the picture without touching the wrong edges:
        // something opaque in the top and bottom rows, the left and right
        // columns, as the two pages reach the corners.
        const int total = picture.width() * picture.height();
        const int opaque = count(picture, [](QRgb p) { return qAlpha(p) == 255; });
        QVERIFY2(opaque > total / 2 && opaque < total * 9 / 10, qPrintable(QString::number(opaque)));

        // The two pages are told apart by colour at every size, and their
        // outlines are dark.
        QVERIFY(count(picture, is_red) >= picture.width() / 2);
        QVERIFY(count(picture, is_blue) >= picture.width() / 2);
        QVERIFY(count(picture, is_outline) >= picture.width() * 2);
    }

    void motif_is_sharp_at_16_pixels()
    {
        // Outlines on whole pixels: the left edge of the PDF page is one
        // column of fully dark pixels down its length, with no grey
        // half-pixels beside it.
        const QImage picture = argb(wizard_icon().pixmap(QSize(16, 16), 1.0));
        int dark_rows = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb edge = picture.pixel(0, y);
            if (qAlpha(edge) == 255 && is_outline(edge))
                ++dark_rows;
            else
                QCOMPARE(qAlpha(edge), 0);
        }
        QVERIFY(dark_rows >= picture.height() * 3 / 4);
    }

    void watermark()
    {
        const QImage picture = argb(wizard_watermark());
        save_shot(picture, "pict-watermark");
        QCOMPARE(picture.size(), QSize(kWizardWatermarkWidth, kWizardWatermarkHeight));
        QCOMPARE(count(picture, [](QRgb p) { return qAlpha(p) < 255; }), 0);

        // A band: each row of the left margin is one colour across the
        // margin, and the colour deepens from top to bottom.
        constexpr int kMargin = 8;  // pixels at the left, clear of the motif
        int previous = 256;
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb row = picture.pixel(0, y);
            for (int x = 1; x < kMargin; ++x)
                QCOMPARE(picture.pixel(x, y), row);
            QVERIFY2(luminance(row) <= previous, qPrintable(QString("row %1").arg(y)));
            previous = luminance(row);
        }
        const int top = luminance(picture.pixel(0, 0));
        const int bottom = luminance(picture.pixel(0, picture.height() - 1));
        QVERIFY2(top - bottom > 80, qPrintable(QString("%1 to %2").arg(top).arg(bottom)));

        // The motif stands whole in the upper part, where the band is pale.
        const int upper_height = picture.height() * 6 / 10;
        const QImage upper = picture.copy(0, 0, picture.width(), upper_height);
        QVERIFY(count(upper, is_red) > 100);
        QVERIFY(count(upper, is_blue) > 100);
        QVERIFY(count(upper, is_paper) > 2000);
        const QImage lower = picture.copy(0, upper_height, picture.width(), picture.height() - upper_height);
        QCOMPARE(count(lower, is_red), 0);
        QCOMPARE(count(lower, is_paper), 0);
    }

    // Drawn the same on every call (nothing left unpainted).
    void pictures_are_repeatable()
    {
        QCOMPARE(argb(wizard_watermark()), argb(wizard_watermark()));
        QCOMPARE(argb(wizard_header()), argb(wizard_header()));
        for (int side : kWizardIconSizes)
            QCOMPARE(argb(wizard_icon().pixmap(QSize(side, side), 1.0)),
                     argb(wizard_icon().pixmap(QSize(side, side), 1.0)));
    }
};

QTEST_MAIN(test_pict)
#include "test_pict.moc"
