#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

namespace zembra::reports {

inline constexpr char PAPER_FONT[] = "Liberation Sans";
inline constexpr qreal BASE_SIZE = 9;

// The paper's font at a size in points.
QFont paper_font(qreal size = BASE_SIZE, bool bold = false);

// Metrics of `font` in points, taken on a 72 dots-per-inch image so that a measured width does
// not depend on the device the text is drawn on later.
QFontMetricsF point_metrics(const QFont& font);

// Widths of single words in one font, remembered for a while: the words of a long report repeat
// from row to row, and measuring is the costly part of laying it out. A line's width is that of
// its words and the spaces between them.
class WordWidths {
  public:
    explicit WordWidths(const QFontMetricsF& metrics);
    const QFontMetricsF& metrics() const { return metrics_; }
    qreal space() const { return space_; }
    qreal word(const QString& word);

  private:
    QFontMetricsF metrics_;
    qreal space_;
    QHash<QString, qreal> known_;
};

// The lines of `text` within `width` points: paragraphs at line breaks, filled word by word
// (runs of spaces collapse), a word wider than the width cut where it stops fitting. Every
// paragraph gives at least one line, so every text gives at least one.
QStringList wrap(const QString& text, qreal width, WordWidths& widths);
QStringList wrap(const QString& text, qreal width, const QFontMetricsF& metrics);
QStringList wrap(const QString& text, qreal width);

}  // namespace zembra::reports
