#include "import/matching.h"

#include <algorithm>

namespace zembra::importer {
namespace {

// The matching form, or for a text that has none (only punctuation or letters outside the
// Latin and Turkish alphabet) the trimmed text itself under a mark, so that such texts
// compare with their equals only and never all with each other.
QString key_of(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return {};
    const QString form = norm(trimmed);
    return form.isEmpty() ? QChar(0x1) + trimmed.toLower() : form;
}

void index(QHash<QString, std::vector<int>>& map, const QString& key, int position) {
    if (!key.isEmpty()) map[key].push_back(position);
}

void gather(const QHash<QString, std::vector<int>>& map, const QString& key,
            std::vector<int>& into) {
    if (key.isEmpty()) return;
    const auto found = map.constFind(key);
    if (found != map.constEnd()) into.insert(into.end(), found->begin(), found->end());
}

// Two cards of the same file that carry different source ids or different codes are two
// accounts of the program they come from, whatever their titles say.
bool distinct_cards(const CardKeys& a, const CardKeys& b) {
    if (!a.source_id.isEmpty() && !b.source_id.isEmpty() && a.source_id != b.source_id) return true;
    return !a.source_code.isEmpty() && !b.source_code.isEmpty() && a.source_code != b.source_code;
}

}  // namespace

CardKeys CardKeys::of(const CustomerValues& values, const QString& source_id,
                      const QString& space) {
    CardKeys keys;
    keys.code = key_of(values.code);
    keys.tax_number = key_of(values.tax_number);
    keys.title = key_of(values.title);
    keys.phone = key_of(values.phone);
    if (!source_id.isEmpty()) keys.source_id = space + QChar(0x1f) + source_id;
    keys.source_code = values.code;
    return keys;
}

void Candidates::add(qint64 id, CardKeys keys, bool planned) {
    const int position = static_cast<int>(all_.size());
    index(by_code_, keys.code, position);
    index(by_tax_, keys.tax_number, position);
    index(by_title_, keys.title, position);
    all_.push_back({id, std::move(keys), planned});
}

MatchResult Candidates::match(const CardKeys& row) const {
    std::vector<int> positions;
    gather(by_code_, row.code, positions);
    gather(by_tax_, row.tax_number, positions);
    gather(by_title_, row.title, positions);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    MatchResult result;
    for (const int position : positions) {
        const Candidate& candidate = all_[static_cast<size_t>(position)];
        const CardKeys& other = candidate.keys;
        const bool same_code = !row.code.isEmpty() && row.code == other.code;
        const bool same_tax = !row.tax_number.isEmpty() && row.tax_number == other.tax_number;
        const bool same_title = row.title == other.title;
        const bool phones_agree =
            row.phone.isEmpty() || other.phone.isEmpty() || row.phone == other.phone;
        bool matches = same_code || same_tax || (same_title && phones_agree);
        if (candidate.planned && !same_code && distinct_cards(row, other)) matches = false;
        if (same_code && !same_title) result.code_conflict = true;
        if (matches) result.matches.push_back(candidate.id);
    }
    return result;
}

}  // namespace zembra::importer
