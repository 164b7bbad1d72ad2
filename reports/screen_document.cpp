/*
 * Builds the on-screen statement as one HTML string and loads it into a QTextDocument. The Html
 * class turns the statement and settings into three parts, heading, rows and totals, which
 * document joins in that order below an optional logo. Text from the data is escaped before it
 * meets any markup, and the helpers that join fields expect text that is already escaped. The row
 * limit shortens just the table; the totals come from the statement itself.
 */
#include "core/money.h"
#include "reports/draw.h"
#include "reports/reports.h"

#include <QFont>
#include <QUrl>

namespace zembra::reports {
namespace {

const QString STYLE = QStringLiteral(
    "body { font-family: 'Liberation Sans'; font-size: 9pt; color: #1e293b; }"
    "h1 { font-size: 23pt; color: #245fa8; }"
    "h2 { font-size: 15pt; }"
    "th { background-color: #edf3fc; padding: 6px; }"
    "td { padding: 5px; }"
    ".muted { color: #64748b; }");
// Both the key of the image resource and the src of the img tag; the two must match for the logo
// to show.
const QString LOGO_URL = QStringLiteral("zembra-statement-logo");

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Escaped with its line breaks kept.
QString escaped_lines(const QString& text) {
    // Escaping comes first, or the <br> tags would be escaped as well. "\r\n" is replaced before
    // "\n" so that no stray "\r" stays: "a\r\nb" becomes "a<br>b".
    return escaped(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

const QString DOT = QStringLiteral(" · ");
const QString SLASH = QStringLiteral(" / ");

// The parts that hold anything, joined: a missing field leaves no separator behind.
QString present(const QStringList& parts, const QString& separator = DOT) {
    // Blank parts are dropped, but kept parts are not trimmed: {"A", " ", "B"} gives "A · B".
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part);
    return kept.join(separator);
}

// A paragraph of the lines that hold anything; nothing when none does.
QString paragraph(const QStringList& lines, const QString& attributes = QString()) {
    // The lines may hold markup, so callers escape them first. The attributes need a leading
    // space, since they follow "<p" directly.
    const QString text = present(lines, QStringLiteral("<br>"));
    return text.isEmpty() ? QString() : QStringLiteral("<p%1>%2</p>").arg(attributes, text);
}

// Keeps references to the statement and settings, so it must not outlive either; document uses it
// as a local.
class Html {
  public:
    Html(const Statement& statement, const Settings& settings)
        : statement_(statement), settings_(settings) {
        currency_ = settings.value(QStringLiteral("currency"));
        // Amounts are shown in TL when the settings hold no currency.
        if (currency_.isEmpty()) currency_ = QStringLiteral("TL");
    }

    QString setting(const char* key) const {
        return escaped(settings_.value(QString::fromLatin1(key)));
    }
    // A column the customer record lacks gives empty text, which present then leaves out together
    // with its separator.
    QString customer(const char* column) const {
        const QString name = QString::fromLatin1(column);
        return escaped(statement_.customer.contains(name) ? statement_.customer.text(name)
                                                          : QString());
    }
    // Escaped as a whole because the currency is free text from the settings.
    QString amount(qint64 value) const { return escaped(money(value, currency_)); }

    QString heading() const {
        QString html;
        if (!setting("company").trimmed().isEmpty())
            html += QStringLiteral("<h1>%1</h1>").arg(setting("company"));
        html += paragraph(
            {setting("address"), present({setting("phone"), setting("email")}), setting("tax")},
            QStringLiteral(" class=\"muted\""));
        html += QStringLiteral("<h2>CARİ HESAP EKSTRESİ</h2>");
        // The title is tested before it is wrapped in <b>: empty tags would count as text in
        // present and leave a separator behind. The "Vergi: " label below is guarded for the same
        // reason.
        const QString title = customer("title");
        const QString tax = present({customer("tax_office"), customer("tax_number")}, SLASH);
        // The nested calls give each level its own separator: an address "A" without a district,
        // in city "C", becomes "A / C", and a line with no fields at all disappears.
        html += paragraph(
            {present({title.isEmpty() ? title : QStringLiteral("<b>%1</b>").arg(title),
                      customer("code")}),
             present({present({customer("address"), customer("district")}, QStringLiteral(" ")),
                      customer("city")},
                     SLASH),
             present({customer("phone"), tax.isEmpty() ? tax : QStringLiteral("Vergi: ") + tax})});
        html += QStringLiteral("<p>Dönem: %1 — %2<br>Devir bakiyesi: <b>%3</b></p>")
                    .arg(escaped(statement_.start), escaped(statement_.end),
                         amount(statement_.opening));
        return html;
    }

    QString rows(int max_rows) const {
        QString html = QStringLiteral(
            "<table width=\"100%\" cellspacing=\"0\"><tr>"
            "<th width=\"13%\" align=\"left\">Tarih</th><th width=\"14%\" align=\"left\">İşlem</th>"
            "<th width=\"28%\" align=\"left\">Açıklama</th><th width=\"15%\" "
            "align=\"right\">Borç</th>"
            "<th width=\"15%\" align=\"right\">Alacak</th><th width=\"15%\" "
            "align=\"right\">Bakiye</th></tr>");
        // A negative limit counts as 0. With 7000 rows and a limit of 5000, 5000 are shown; with 3
        // rows, all 3.
        const qsizetype shown =
            std::min<qsizetype>(qsizetype(statement_.rows.size()), std::max(max_rows, 0));
        // A rough size per row that saves repeated growing of the string; longer rows still fit,
        // as it is no limit.
        html.reserve(shown * 400);
        for (qsizetype i = 0; i < shown; ++i) {
            const Record& row = statement_.rows[size_t(i)];
            // The values go in through a single arg call, which fills the places in one pass, so a
            // "%5" inside a description stays plain text.
            html += QStringLiteral(
                        "<tr bgcolor=\"%1\"><td>%2</td><td>%3</td><td>%4</td>"
                        "<td align=\"right\">%5</td><td align=\"right\">%6</td>"
                        "<td align=\"right\">%7</td></tr>")
                        .arg(i % 2 == 0 ? QStringLiteral("#f4f7fa") : QStringLiteral("#ffffff"),
                             escaped(row.text(QStringLiteral("occurred_at")).left(10)),
                             escaped(row.text(QStringLiteral("kind"))),
                             escaped_lines(row.text(QStringLiteral("description"))),
                             amount(row.integer(QStringLiteral("debit"))),
                             amount(row.integer(QStringLiteral("credit"))),
                             amount(row.integer(QStringLiteral("balance"))));
        }
        html += QStringLiteral("</table>");
        // Tests the statement's rows, not the shown ones: a limit of 0 on a statement with
        // movements gives a bare table header and the note below instead.
        if (statement_.rows.empty())
            html += QStringLiteral("<p class=\"muted\">%1</p>").arg(NO_MOVEMENTS);
        if (shown < qsizetype(statement_.rows.size()))
            html += QStringLiteral(
                        "<p class=\"muted\">Ekranda ilk %1 hareket gösteriliyor (toplam %2). "
                        "PDF, Excel, CSV ve yazdırma tüm hareketleri içerir.</p>")
                        .arg(group_thousands(QString::number(shown)),
                             group_thousands(QString::number(statement_.rows.size())));
        return html;
    }

    // Uses the sums stored in the statement, so they cover the whole period even when the table
    // above was cut short.
    QString totals() const {
        return QStringLiteral(
                   "<br><table width=\"100%\" cellspacing=\"0\">"
                   "<tr><td>Dönem toplam borç</td><td align=\"right\">%1</td></tr>"
                   "<tr><td>Dönem toplam alacak</td><td align=\"right\">%2</td></tr>"
                   "<tr><td>Kalan bakiye (devir dahil)</td><td align=\"right\"><b>%3</b></td></tr>"
                   "</table>")
                   .arg(amount(statement_.debit), amount(statement_.credit),
                        amount(statement_.balance)) +
               QStringLiteral(
                   "<p class=\"muted\">Pozitif bakiye: cariden alacağınız. Negatif bakiye: "
                   "cariye borcunuz.<br>%1 · Yerel hesap ekstresi</p>")
                   .arg(setting("app_name"));
    }

  private:
    const Statement& statement_;
    const Settings& settings_;
    QString currency_;
};

}  // namespace

std::unique_ptr<QTextDocument> document(const Statement& statement, const Settings& settings,
                                        int max_rows) {
    auto result = std::make_unique<QTextDocument>();
    result->setDefaultFont(QFont(QStringLiteral("Segoe UI"), 10));
    // Must be set before setHtml, because a default style sheet has no effect on content already
    // loaded.
    result->setDefaultStyleSheet(STYLE);
    QString html;
    const QImage logo = load_logo(settings.value(QStringLiteral("logo")));
    // A logo that gives no image leaves out the tag too, so no broken picture is shown.
    if (!logo.isNull()) {
        result->addResource(QTextDocument::ImageResource, QUrl(LOGO_URL), logo);
        html += QStringLiteral("<img src=\"%1\" height=\"48\"><br>").arg(LOGO_URL);
    }
    const Html parts(statement, settings);
    html += parts.heading() + parts.rows(max_rows) + parts.totals();
    // Joined with + rather than arg, so percent signs in the finished text are not taken for
    // places to fill.
    result->setHtml(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));
    return result;
}

}  // namespace zembra::reports
