#pragma once

// PDF files read back with poppler's command-line tools, which the program did not write: the
// text of each page, the fonts, the page size and count, word boxes and rendered pages.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace zembra::testing {

// The standard output of a tool; empty when it cannot run or fails.
inline QString run_tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page in its printed layout, one entry per page.
inline QStringList pdf_pages(const QString& path) {
    QStringList pages =
        run_tool("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"}).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The value of one line of `pdfinfo` ("Pages", "Page size").
inline QString pdf_info(const QString& path, const QString& key) {
    const QRegularExpression line("^" + QRegularExpression::escape(key) + ":\\s*(.*)$",
                                  QRegularExpression::MultilineOption);
    return line.match(run_tool("pdfinfo", {path})).captured(1).trimmed();
}

struct PdfFont {
    QString name;
    bool embedded = false;
};

// The fonts `pdffonts` lists: name and whether the file carries them.
inline std::vector<PdfFont> pdf_fonts(const QString& path) {
    std::vector<PdfFont> fonts;
    const QStringList lines = run_tool("pdffonts", {path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {  // after the heading and its rule
        const QStringList columns = lines[i].simplified().split(QLatin1Char(' '));
        // name type [type...] encoding emb sub uni object ID
        if (columns.size() < 7) continue;
        fonts.push_back({columns.first(), columns.at(columns.size() - 5) == "yes"});
    }
    return fonts;
}

struct WordBox {
    int page = 0;  // from 1
    QString word;
    double left = 0, top = 0, right = 0, bottom = 0;  // points
};

// Every word with its box, as `pdftotext -bbox` gives them.
inline std::vector<WordBox> pdf_words(const QString& path) {
    std::vector<WordBox> words;
    const QRegularExpression item(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        "yMax=\"([\\d.]+)\">([^<]*)</word>");
    int page = 0;
    auto it = item.globalMatch(run_tool("pdftotext", {"-bbox", "-enc", "UTF-8", path, "-"}));
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        words.push_back({page, match.captured(5), match.captured(1).toDouble(),
                         match.captured(2).toDouble(), match.captured(3).toDouble(),
                         match.captured(4).toDouble()});
    }
    return words;
}

// Renders one page to `png_base` + ".png"; true on success.
inline bool render_page(const QString& path, int page, int dpi, const QString& png_base) {
    QProcess process;
    process.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", "-f",
                               QString::number(page), "-l", QString::number(page), path, png_base});
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

}  // namespace zembra::testing
