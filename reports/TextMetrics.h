#pragma once
#include "ReportTemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <memory>

namespace tkavlo::reports {

// The QFont for a font description. Families the machine lacks fall back to their metric
// twins: "Arial" -> Liberation Sans, "Lucida Console"/"Courier New" -> a fixed-pitch face.
QFont makeFont(const FontStyle &style);

// Text measurements in millimetres, independent of the output device (measured at a fixed
// high resolution so the same text breaks the same way on screen, paper and PDF).
class TextMetrics {
public:
    TextMetrics();
    double width(const FontStyle &font, const QString &text);
    double lineHeight(const FontStyle &font);
    double ascent(const FontStyle &font);
    // Breaks text into lines no wider than `widthMm`: at '\n', then between words; a word
    // longer than the width is cut between characters.
    QStringList wrap(const FontStyle &font, const QString &text, double widthMm);

private:
    // What a measurement depends on (colour does not count).
    struct FontKey {
        QString family;
        double pointSize;
        bool bold, italic, underline;
        friend bool operator==(const FontKey &, const FontKey &) = default;
        friend size_t qHash(const FontKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.family, k.pointSize, k.bold, k.italic, k.underline);
        }
    };
    const QFontMetricsF &metrics(const FontStyle &font);
    QImage device_;
    double pxPerMm_;
    QHash<FontKey, std::shared_ptr<QFontMetricsF>> cache_;
    // Layouts measure the same texts again (labels on every page, sizes tried until a text
    // fits): each width is shaped once per font.
    QHash<std::pair<const QFontMetricsF *, QString>, double> widths_;
};

} // namespace tkavlo::reports
