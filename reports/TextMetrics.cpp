/*
 * Builds fonts with fallbacks and measures and wraps text against a one-pixel image whose declared
 * resolution stands in for a real device. Public calls go through metrics(), which makes one
 * QFontMetricsF per distinct font and keeps it in cache_. Results are converted from device pixels
 * to millimetres with pxPerMm_. width() also remembers each result, while wrap() measures
 * directly.
 */
#include "TextMetrics.h"

#include <QFontDatabase>

namespace tkavlo::reports {
namespace {

constexpr double kDpi = 720.0;

} // namespace

QFont makeFont(const FontStyle &style)
{
    QFont font;
    const QString family = style.family.toLower();
    // The comparison uses the lowercased name, but the caller's spelling still goes first in the
    // family list, so an installed font wins over its substitutes.
    if (family == u"lucida console" || family == u"courier new" || family == u"courier") {
        font.setFamilies({style.family, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else if (family == u"arial" || family == u"helvetica") {
        font.setFamilies({style.family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamilies({style.family, QStringLiteral("Liberation Sans")});
    }
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TextMetrics::TextMetrics() : device_(1, 1, QImage::Format_Mono), pxPerMm_(kDpi / 25.4)
{
    // 720 / 0.0254 is cut to 28346 dots per metre, which matches pxPerMm_ at about 28.35 pixels
    // per millimetre. Both must come from kDpi or widths would be scaled wrongly.
    const int dpm = static_cast<int>(kDpi / 0.0254);
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

const QFontMetricsF &TextMetrics::metrics(const FontStyle &font)
{
    const FontKey key{font.family, font.pointSize, font.bold, font.italic, font.underline};
    auto it = cache_.find(key);
    if (it == cache_.end())
        it = cache_.insert(key, std::make_shared<QFontMetricsF>(makeFont(font), &device_));
    // The metrics object lives on the heap, so this reference survives a rehash of cache_. widths_
    // uses its address as a key, so removing an entry here would leave stale keys there.
    return *it.value();
}

double TextMetrics::width(const FontStyle &font, const QString &text)
{
    const QFontMetricsF &fm = metrics(font);
    auto it = widths_.find({&fm, text});
    if (it == widths_.end())
        it = widths_.insert({&fm, text}, fm.horizontalAdvance(text));
    return it.value() / pxPerMm_;
}

double TextMetrics::lineHeight(const FontStyle &font) { return metrics(font).height() / pxPerMm_; }
double TextMetrics::ascent(const FontStyle &font) { return metrics(font).ascent() / pxPerMm_; }

QStringList TextMetrics::wrap(const FontStyle &font, const QString &text, double widthMm)
{
    QStringList out;
    const QFontMetricsF &fm = metrics(font);
    // The extra half pixel, about 0.02 mm, keeps rounding from breaking text that fits exactly.
    const double limit = widthMm * pxPerMm_ + 0.5;
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString &paragraph : paragraphs) {
        // A line that fits is kept as written (runs of blanks are part of some layouts).
        if (fm.horizontalAdvance(paragraph) <= limit) {
            out << paragraph;
            continue;
        }
        const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
        QString line;
        for (QString word : words) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (fm.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            // A word wider than the line is cut between characters.
            while (fm.horizontalAdvance(word) > limit && word.size() > 1) {
                // At least one character is taken on each pass, so the loop ends even if a single
                // character is too wide. If 4 of 10 characters fit, n falls from 9 to 4, and the
                // last 2 characters start the next line.
                int n = word.size() - 1;
                while (n > 1 && fm.horizontalAdvance(word.left(n)) > limit)
                    --n;
                out << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        out << line;
    }
    return out;
}

} // namespace tkavlo::reports
