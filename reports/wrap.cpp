#include "reports/wrap.h"

#include <QImage>
#include <QRegularExpression>

namespace zembra::reports {
namespace {

// The longest prefix of `word` (at least one character) that fits `width`.
qsizetype fitting_prefix(const QString& word, qreal width, const QFontMetricsF& metrics) {
    qsizetype low = 1;  // fits, or the least a line holds
    qsizetype high = word.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(word.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // A surrogate pair stays whole.
    if (low < word.size() && word.at(low).isLowSurrogate() && low > 1) --low;
    return low;
}

void fill_paragraph(const QString& paragraph, qreal width, const QFontMetricsF& metrics,
                    QStringList& lines) {
    QString line;
    for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty()) {
            const QString longer = line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            lines.append(line);
            line.clear();
        }
        while (metrics.horizontalAdvance(word) > width && word.size() > 1) {
            const qsizetype cut = fitting_prefix(word, width, metrics);
            lines.append(word.left(cut));
            word = word.mid(cut);
        }
        line = word;
    }
    lines.append(line);
}

}  // namespace

QFont paper_font(qreal size, bool bold) {
    QFont font{QString::fromLatin1(PAPER_FONT)};
    font.setPointSizeF(size);
    font.setBold(bold);
    // Widths measured at 72 dots per inch must hold at 1200: no snapping to whole pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFontMetricsF point_metrics(const QFont& font) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return QFontMetricsF(font, &image);
}

QStringList wrap(const QString& text, qreal width, const QFontMetricsF& metrics) {
    static const QRegularExpression BREAKS(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& paragraph : text.split(BREAKS))
        fill_paragraph(paragraph, width, metrics, lines);
    return lines;
}

QStringList wrap(const QString& text, qreal width) {
    return wrap(text, width, point_metrics(paper_font()));
}

}  // namespace zembra::reports
