#include "reports/wrap.h"

#include <QImage>
#include <QRegularExpression>

#include <algorithm>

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

void fill_paragraph(const QString& paragraph, qreal width, WordWidths& widths, QStringList& lines) {
    const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString line;
    qreal line_width = 0;
    for (QString word : words) {
        qreal word_width = widths.word(word);
        if (!line.isEmpty()) {
            const qreal longer = line_width + widths.space() + word_width;
            if (longer <= width) {
                line += QLatin1Char(' ') + word;
                line_width = longer;
                continue;
            }
            lines.append(line);
            line.clear();
        }
        while (word_width > width && word.size() > 1) {
            const qsizetype cut = fitting_prefix(word, width, widths.metrics());
            lines.append(word.left(cut));
            word = word.mid(cut);
            word_width = widths.word(word);
        }
        line = word;
        line_width = word_width;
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

WordWidths::WordWidths(const QFontMetricsF& metrics)
    : metrics_(metrics), space_(metrics.horizontalAdvance(QLatin1Char(' '))) {}

qreal WordWidths::word(const QString& word) {
    // Long fragments of a cut word are seldom seen twice, nor are numbers and times; left out,
    // they do not push the words that repeat out of a bounded memory (a few megabytes).
    constexpr qsizetype LONGEST_REMEMBERED = 40;
    constexpr qsizetype MOST_REMEMBERED = 50000;
    const auto digit = [](QChar letter) { return letter.isDigit(); };
    if (word.size() > LONGEST_REMEMBERED || std::any_of(word.begin(), word.end(), digit))
        return metrics_.horizontalAdvance(word);
    if (const auto known = known_.constFind(word); known != known_.constEnd()) return *known;
    if (known_.size() >= MOST_REMEMBERED) known_.clear();
    return *known_.insert(word, metrics_.horizontalAdvance(word));
}

QStringList wrap(const QString& text, qreal width, WordWidths& widths) {
    static const QRegularExpression BREAKS(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& paragraph : text.split(BREAKS))
        fill_paragraph(paragraph, width, widths, lines);
    return lines;
}

QStringList wrap(const QString& text, qreal width, const QFontMetricsF& metrics) {
    WordWidths widths(metrics);
    return wrap(text, width, widths);
}

QStringList wrap(const QString& text, qreal width) {
    return wrap(text, width, point_metrics(paper_font()));
}

}  // namespace zembra::reports
